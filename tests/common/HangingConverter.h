#pragma once
// A serial bus converter with the GEM behind it on a pseudo-terminal of the
// test's own, run on a thread: it echoes every frame and answers as a GEM
// does (the read with the flags 01 02 03 04 05), and closes its end, as a
// converter pulled out does, when a request with the given service byte
// arrives: after echoing it, or before when EchoFirst is false.
#include "buslink/Frame.h"
#include "tests/common/Pty.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

class HangingConverter {
public:
    using Clock = std::chrono::steady_clock;

    HangingConverter(std::uint8_t HangService, bool EchoFirst)
        : hangService_(HangService), echoFirst_(EchoFirst),
          // Held open so that the master end does not report a hang-up
          // before the tool has opened the device.
          slave_(pty_.Path().empty() ? -1
                                     : open(pty_.Path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)),
          thread_([this] { Run(); }) {}
    ~HangingConverter() {
        stop_ = true;
        thread_.join();
        if (slave_ >= 0)
            close(slave_);
    }
    const std::string& Path() const { return pty_.Path(); }
    // When the end was closed; the epoch when it never was.
    Clock::time_point HungUpAt() const { return hungUpAt_.load(); }

private:
    void Send(const TBusMessage& Msg, std::uint8_t Source) {
        std::uint8_t frame[buslink::MaxFrameLength];
        const int n = buslink::BuildFrame(Msg, Source, frame);
        if (write(pty_.Master(), frame, static_cast<size_t>(n)) != n)
            std::perror("converter write");
    }
    // The GEM's positive answer: the request's first bytes with 0x40 added to
    // the service; a read's carries the five flag bytes 01 02 03 04 05.
    static TBusMessage Answer(const TBusMessage& Request) {
        TBusMessage answer = Request;
        answer.TA = 0xF0;
        answer.Data[0] = static_cast<std::uint8_t>(Request.Data[0] | 0x40);
        if (Request.Data[0] == 0x22) {
            answer.Len = 8;
            for (int i = 0; i < 5; ++i)
                answer.Data[3 + i] = static_cast<std::uint8_t>(i + 1);
        } else if (Request.Data[0] == 0xB1) {
            answer.Len = 3;
        }
        return answer;
    }
    void Run() {
        std::uint8_t held[256];
        int length = 0;
        while (!stop_ && pty_.Master() >= 0) {
            pollfd p{pty_.Master(), POLLIN, 0};
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                continue;
            const ssize_t n = read(pty_.Master(), held + length, sizeof held - length);
            if (n <= 0)
                continue;
            length += static_cast<int>(n);
            TBusMessage request;
            for (buslink::TExtract e; (e = buslink::ExtractFrame(held, length, request)) !=
                                      buslink::TExtract::NoFrame;) {
                if (e != buslink::TExtract::Frame)
                    continue;
                const bool hang = request.Data[0] == hangService_;
                if (!hang || echoFirst_)
                    Send(request, 0xF0);
                if (hang) {
                    pty_.HangUp();
                    hungUpAt_ = Clock::now();
                    return;
                }
                if (request.Data[0] != 0x3F)
                    Send(Answer(request), 0x52);
            }
        }
    }

    Pty pty_;
    const std::uint8_t hangService_;
    const bool echoFirst_;
    const int slave_;
    std::atomic<bool> stop_{false};
    std::atomic<Clock::time_point> hungUpAt_{};
    std::thread thread_;
};
