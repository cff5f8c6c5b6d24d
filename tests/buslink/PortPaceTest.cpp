// The pace of a port-driven link: TLinkCore and TPortPace run as the link
// runs them, cycle by cycle at times given by hand, in milliseconds.
#include "buslink/PortPace.h"
#include "tests/buslink/CoreFixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr std::uint8_t Gem = 0x52;
constexpr std::uint8_t Tester = 0xF0;
constexpr double Ms = buslink::TPortPace::MsDays;

class PortPace : public ::testing::Test {
protected:
    PortPace() {
        core.SetTester(Tester);
        core.RegisterModule(Gem, 0);
    }

    std::shared_ptr<TRequestNode> Queue(double atMs, const Bytes& data = {0x3F}) {
        return core.QueueRequest(*core.FindModule(Gem), Message(Gem, Tester, data), atMs * Ms);
    }
    // One cycle at atMs with bytes received; the frame written, if any.
    std::optional<TBusMessage> Cycle(double atMs, const Bytes& received = {}) {
        const double now = atMs * Ms;
        core.Receive(received.data(), static_cast<int>(received.size()));
        core.TakeFrames();
        pace.FramesTaken(core, now);
        std::optional<TBusMessage> sent;
        if (pace.MayTransmit(core, now) && (sent = core.Transmit(now)))
            pace.Transmitted(now);
        core.Cleanup(now);
        return sent;
    }
    // The next wake in milliseconds, -1 for none.
    double WakeMs(double atMs) const {
        const std::optional<double> wake = pace.NextWake(core, atMs * Ms);
        return wake ? *wake / Ms : -1;
    }

    buslink::TLinkCore core;
    buslink::TPortPace pace;
};

TEST_F(PortPace, ARequestGoesOutAtOnceAndTheNextOneNotSoonerThanTheGapAfterTheAnswer) {
    auto first = Queue(0);
    EXPECT_TRUE(Cycle(0)); // nothing answered yet: no gap to keep
    const Bytes echo = FrameOf(Gem, Tester, {0x3F});
    EXPECT_FALSE(Cycle(3, echo));
    EXPECT_EQ(first->State(), TRequestNode::TState::Echoed);
    EXPECT_FALSE(Cycle(23, FrameOf(Tester, Gem, {0x7F})));
    EXPECT_EQ(first->Finish(), lrOk);

    auto second = Queue(24);
    EXPECT_FALSE(Cycle(24));
    EXPECT_NEAR(WakeMs(24), 23 + buslink::TPortPace::MinRequestGapMs, 1e-6);
    EXPECT_FALSE(Cycle(77.9));
    EXPECT_TRUE(Cycle(78.01)); // 55 ms after the answer
    EXPECT_EQ(second->State(), TRequestNode::TState::Queued);
}

TEST_F(PortPace, NothingElseGoesOutWhileAFrameWaitsForItsEchoOrItsAnswer) {
    auto first = Queue(0);
    ASSERT_TRUE(Cycle(0));
    auto second = Queue(0.5, {0x10});
    // Bytes of the echo come in one by one: every cycle runs, none sends.
    const Bytes echo = FrameOf(Gem, Tester, {0x3F});
    for (size_t i = 0; i < echo.size(); ++i)
        EXPECT_FALSE(Cycle(1 + i, {echo[i]})) << i;
    // Echoed: the answer is due, and only a time-out ends the wait for it.
    EXPECT_FALSE(Cycle(50));
    EXPECT_NEAR(WakeMs(50), 864 + 1, 1e-6);
    EXPECT_FALSE(Cycle(865));
    EXPECT_EQ(first->Finish(), lrNoReply);
    // The second request has timed out in the same cycle, never sent.
    EXPECT_EQ(second->Finish(), lrNoEcho);
}

TEST_F(PortPace, AnUnechoedFrameGoesAgainOnePollIntervalLater) {
    auto request = Queue(0);
    ASSERT_TRUE(Cycle(0));
    EXPECT_NEAR(WakeMs(0), 100, 1e-6);
    EXPECT_FALSE(Cycle(99, {0x00})); // a stray byte wakes the cycle early
    EXPECT_TRUE(Cycle(100));
    int sent = 2;
    for (int t = 201; t <= 864; t += 101) // each a little past its interval
        sent += Cycle(t).has_value();
    EXPECT_FALSE(Cycle(865));
    EXPECT_EQ(request->Finish(), lrNoEcho);
    EXPECT_EQ(sent, 9); // as often as on the poll timer
}

TEST_F(PortPace, AModuleInDiagnosticModeWakesTheCycleForItsKeepAlive) {
    EXPECT_EQ(WakeMs(0), -1); // nothing queued, nothing due
    core.FindModule(Gem)->DiagnosticActive = true;
    EXPECT_NEAR(WakeMs(0), 4320 + 1, 1e-6);
    EXPECT_FALSE(Cycle(4321)); // the cleanup queues the keep-alive
    EXPECT_TRUE(Cycle(4321));
}

} // namespace
