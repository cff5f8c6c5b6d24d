#pragma once
// A link on the in-memory converter, a hand-moved clock and the dialog
// recorder. Whenever a blocking operation would block, one poll cycle runs
// 100 ms later on the clock.
#include "buslink/Frame.h"
#include "buslink/Telvane.h"
#include "tests/common/DialogRecorder.h"
#include "tests/common/ManualClock.h"
#include "tests/common/MemoryConverter.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The poll timer stays on, as the link expects, but never fires in a test.
inline void HoldTimer(T_Telvane& link) {
    QTimer* timer = link.findChild<QTimer*>();
    timer->setInterval(24 * 3600 * 1000);
    timer->start();
}

inline Bytes FrameOf(std::uint8_t ta, std::uint8_t sa, const Bytes& data) {
    TBusMessage m;
    m.TA = ta;
    m.Len = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), m.Data);
    std::uint8_t frame[buslink::MaxFrameLength];
    const int n = buslink::BuildFrame(m, sa, frame);
    return Bytes(frame, frame + n);
}

inline TBusMessage Request(std::uint8_t ta, const Bytes& data) {
    TBusMessage m;
    m.TA = ta;
    m.Len = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), m.Data);
    return m;
}

inline Bytes DataOf(const TBusMessage& m) {
    return Bytes(m.Data, m.Data + m.Len);
}

class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        UseLink(Parts());
        clock.SetIdleStep([this] { Cycle(); });
    }

    // The link's parts: the doubles below.
    platform::TPlatformParts Parts() { return {bus.Opener(), &clock, &dialogs}; }
    // A new link on parts, with the poll timer held and tester F0.
    void UseLink(platform::TPlatformParts parts) {
        link = std::make_unique<T_Telvane>(nullptr, std::move(parts));
        HoldTimer(*link);
        link->SetTester(0xF0);
    }

    void Cycle() {
        clock.AdvanceMs(100);
        link->PollTick();
    }
    void Cycles(int n) {
        for (int i = 0; i < n; ++i)
            Cycle();
    }

    // The module at address answers every frame written to it with what
    // answer returns for the request's data (nothing when it returns empty).
    void ModuleAnswers(std::uint8_t address, std::function<Bytes(const Bytes&)> answer) {
        bus.SetResponder([address, answer](MemoryConverter& c, const Bytes& w) {
            if (w.size() < 4 || w[1] != address)
                return;
            const Bytes reply = answer(Bytes(w.begin() + 3, w.end() - 1));
            if (!reply.empty())
                c.Feed(FrameOf(w[2], address, reply));
        });
    }
    // The GEM's positive answers: service byte + 0x40, the rest echoed.
    void GemAnswersPositively() {
        ModuleAnswers(0x52, [](const Bytes& req) {
            Bytes reply = req;
            reply[0] = static_cast<std::uint8_t>(reply[0] + 0x40);
            return reply;
        });
    }

    DialogRecorder dialogs;
    MemoryConverter bus;
    ManualClock clock;
    std::unique_ptr<T_Telvane> link;
};
