#pragma once
// The link's rules alone: a TLinkCore run cycle by cycle on a time moved by
// hand, bytes in and the frame written out, and the requests' states read as
// short texts so that a case is one row of a table.
#include "buslink/LinkCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline TBusMessage Message(std::uint8_t ta, std::uint8_t sa, const Bytes& data) {
    TBusMessage m;
    m.TA = ta;
    m.SA = sa;
    m.Len = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), m.Data);
    return m;
}

inline Bytes Wire(const TBusMessage& m, std::uint8_t source) {
    std::uint8_t frame[buslink::MaxFrameLength];
    const int n = buslink::BuildFrame(m, source, frame);
    return Bytes(frame, frame + n);
}

// The frame that station sa sends to ta.
inline Bytes FrameOf(std::uint8_t ta, std::uint8_t sa, const Bytes& data) {
    return Wire(Message(ta, 0, data), sa);
}

inline Bytes DataOf(const TBusMessage& m) {
    return Bytes(m.Data, m.Data + m.Len);
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// "queued", "echoed", "answered 7F 01" (the reply's data), "no echo",
// "no reply", "done".
inline std::string Describe(const TRequestNode& r) {
    using S = TRequestNode::TState;
    switch (r.State()) {
    case S::Queued:
        return "queued";
    case S::Echoed:
        return "echoed";
    case S::Answered: {
        std::string text = "answered";
        for (std::uint8_t b : DataOf(r.Msg())) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", b);
            text += hex;
        }
        return text;
    }
    case S::TimedOut:
        return r.Outcome() == lrNoReply ? "no reply" : "no echo";
    case S::Done:
        return "done";
    }
    return "?";
}

class CoreTest : public ::testing::Test {
protected:
    static constexpr double Ms = 1.0 / 86400000.0;
    static constexpr double Start = 45658.5;

    CoreTest() { core.SetTester(0xF0); }

    // One poll cycle 100 ms after the last: the bytes read, then the frame
    // phase, the transmit phase and the cleanup. Returns the frame written.
    Bytes Cycle(const Bytes& in = {}) {
        now += 100 * Ms;
        core.Receive(in.data(), static_cast<int>(in.size()));
        core.TakeFrames();
        Bytes out;
        if (const std::optional<TBusMessage> msg = core.Transmit(now))
            out = Wire(*msg, core.Tester());
        core.Cleanup(now);
        return out;
    }

    // Queued as a blocking operation queues it: stamped with the tester; the test is its waiter.
    std::shared_ptr<TRequestNode> Queue(std::uint8_t address, const Bytes& data) {
        auto request = core.QueueRequest(*core.FindModule(address),
                                         Message(address, core.Tester(), data), now);
        waited.push_back(request);
        return request;
    }

    std::vector<std::string> States() const {
        std::vector<std::string> states;
        for (const auto& r : waited)
            states.push_back(Describe(*r));
        return states;
    }

    std::vector<std::uint8_t> ModuleOrder() const {
        std::vector<std::uint8_t> order;
        for (const auto& m : core.Modules())
            order.push_back(m->Address);
        return order;
    }

    // Requests in the module's queue, described.
    std::vector<std::string> QueueOf(std::uint8_t address) const {
        std::vector<std::string> queue;
        for (const auto& r : core.FindModule(address)->Requests)
            queue.push_back(Describe(*r));
        return queue;
    }

    // One row of a script: the bytes read in a cycle, the frame it writes,
    // and the states of the requests this test waits on afterwards.
    struct Step {
        Bytes in;
        Bytes out;
        std::vector<std::string> states;
    };
    void Run(const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE("cycle " + std::to_string(i + 1));
            EXPECT_EQ(Cycle(steps[i].in), steps[i].out);
            EXPECT_EQ(States(), steps[i].states);
        }
    }

    buslink::TLinkCore core;
    double now = Start;
    std::vector<std::shared_ptr<TRequestNode>> waited;
};
