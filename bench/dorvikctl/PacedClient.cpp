// The reference a port-driven dorvikctl is measured against: a client that
// does what the bus allows and no more. It sends each byte in its slot at
// 10400 baud 8N1, takes the echo and the answer, and sends the next request
// 55 ms after the answer's last byte came (and 55 ms after opening the port,
// since a run before it may just have been answered).
// Usage: paced_client DEVICE read | set ROW on|off. Exit 0 done, 1 wrong use,
// 2 the device cannot be opened, 3 an exchange got no answer.
#include "buslink/Frame.h"
#include "buslink/GemProtocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long ByteSlotNs = 1'000'000'000L * 10 / 10400; // start, 8 data bits, stop
constexpr long GapNs = 55'000'000L;
constexpr int AnswerTimeoutMs = 1000;

timespec now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

timespec later(timespec t, long ns) {
    t.tv_nsec += ns;
    t.tv_sec += t.tv_nsec / 1'000'000'000L;
    t.tv_nsec %= 1'000'000'000L;
    return t;
}

void sleepUntil(const timespec& t) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

class Client {
public:
    explicit Client(int fd) : fd_(fd), nextRequest_(later(now(), GapNs)) {}

    // Sends the request and returns the answer's data; nothing on a time-out.
    bool Exchange(const TBusMessage& request, TBusMessage& answer) {
        sleepUntil(nextRequest_);
        std::uint8_t frame[buslink::MaxFrameLength];
        const int length = buslink::BuildFrame(request, 0xF0, frame);
        timespec slot = now();
        for (int i = 0; i < length; ++i) {
            sleepUntil(slot);
            if (::write(fd_, frame + i, 1) != 1)
                return false;
            slot = later(slot, ByteSlotNs);
        }
        // The echo, then a frame from the module.
        std::uint8_t in[64];
        int held = 0;
        bool echoed = false;
        const timespec deadline = later(now(), AnswerTimeoutMs * 1'000'000L);
        for (;;) {
            TBusMessage got;
            const buslink::TExtract found = buslink::ExtractFrame(in, held, got);
            if (found == buslink::TExtract::Frame) {
                if (!echoed && got.SA == 0xF0) {
                    echoed = true;
                } else if (got.SA == GemAddress) {
                    answer = got;
                    nextRequest_ = later(now(), GapNs);
                    return true;
                }
                continue;
            }
            if (found == buslink::TExtract::Dropped)
                continue;
            const timespec t = now();
            const long leftMs = (deadline.tv_sec - t.tv_sec) * 1000 +
                                (deadline.tv_nsec - t.tv_nsec) / 1'000'000L;
            if (leftMs <= 0)
                return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(leftMs)) <= 0)
                continue;
            const ssize_t n = ::read(fd_, in + held, sizeof in - static_cast<size_t>(held));
            if (n > 0)
                held += static_cast<int>(n);
        }
    }

private:
    int fd_;
    timespec nextRequest_;
};

} // namespace

int main(int argc, char** argv) {
    const bool read = argc == 3 && std::strcmp(argv[2], "read") == 0;
    const bool set = argc == 5 && std::strcmp(argv[2], "set") == 0 &&
                     (std::strcmp(argv[4], "on") == 0 || std::strcmp(argv[4], "off") == 0);
    if (!read && !set) {
        std::fputs("usage: paced_client DEVICE read | set ROW on|off\n", stderr);
        return 1;
    }
    const int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    termios raw{};
    if (tcgetattr(fd, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
    }
    Client client(fd);
    TBusMessage answer;
    const auto exchange = [&](const TBusMessage& request) {
        if (client.Exchange(request, answer))
            return true;
        std::fputs("paced_client: no answer\n", stderr);
        return false;
    };
    if (!exchange(gem::ServiceRequest(GemAddress, gem::StartDiagnosticService)))
        return 3;
    if (!exchange(gem::ReadConfigRequest()))
        return 3;
    if (set) {
        TBusMessage write = answer;
        const int row = std::atoi(argv[3]);
        const auto bit = static_cast<std::uint8_t>(1u << (row % 8));
        std::uint8_t& flags = write.Data[gem::FirstFlagByte + row / 8];
        flags = std::strcmp(argv[4], "on") == 0 ? (flags | bit) : (flags & ~bit);
        gem::SetService(write, gem::WriteConfigService, gem::WriteConfigLen);
        if (!exchange(write) || !exchange(gem::ReadConfigRequest()))
            return 3;
    }
    if (!exchange(gem::ServiceRequest(GemAddress, gem::StopDiagnosticService)))
        return 3;
    ::close(fd);
    return 0;
}
