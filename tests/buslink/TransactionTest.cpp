/*
 * Runs blocking exchanges against the in-memory converter and checks the result code, the caller's
 * record and the exact bytes written. A request is queued, the wait steps the poll cycle, one
 * cycle sends the frame, and a later one takes in the echo and answer or gives up. Time moves only
 * through those cycles, so durations come in 100 ms steps. Module 0x52 must be registered first,
 * and it stays silent unless a responder is set.
 */
#include "LinkFixture.h"

namespace {
// The clock counts in days, so dividing a difference by this gives seconds.
constexpr double Second = 1.0 / 86400.0;
}

TEST_F(LinkTest, TransactSendsTheFrameOnceAndReturnsTheReply) {
    link->RegisterModule(0x52);
    GemAnswersPositively();
    TBusMessage msg = Request(0x52, {0x22, 0xC9, 0xFE});
    int res = 99;
    link->Transact(msg, res);
    EXPECT_EQ(res, lrOk);
    EXPECT_EQ(bus.Writes(), std::vector<Bytes>{FrameOf(0x52, 0xF0, {0x22, 0xC9, 0xFE})});
    // Spelled out so that the check does not rest on BuildFrame alone. The last byte is the low
    // byte of the sum of the others: 0x64+0x52+0xF0+0x22+0xC9+0xFE = 0x38F, giving 0x8F.
    EXPECT_EQ(bus.Writes()[0], (Bytes{0x64, 0x52, 0xF0, 0x22, 0xC9, 0xFE, 0x8F}));
    EXPECT_EQ(msg.TA, 0xF0); // whom the module answered
    EXPECT_EQ(msg.SA, 0);
    EXPECT_EQ(DataOf(msg), (Bytes{0x62, 0xC9, 0xFE}));
}

TEST_F(LinkTest, TransactForAnUnregisteredAddressOnlyStampsTheTester) {
    TBusMessage msg = Request(0x52, {0x22, 0xC9, 0xFE});
    int res = 99;
    link->Transact(msg, res);
    EXPECT_EQ(res, lrNotRegistered);
    // The stamp stays because no exchange took place; a finished one, answered or timed out,
    // leaves SA at 0.
    EXPECT_EQ(msg.SA, 0xF0);
    EXPECT_EQ(msg.TA, 0x52);
    EXPECT_EQ(DataOf(msg), (Bytes{0x22, 0xC9, 0xFE}));
    EXPECT_TRUE(bus.Writes().empty());
}

// A silent module: without an echo the frame goes out every cycle until its
// time-out; with one it goes out once. Either ends at the first cleanup past 0.864 s.
TEST_F(LinkTest, SilentModuleTimesOutWithNoEchoOrNoReply) {
    struct Case {
        bool echo;
        int result;
        // Queued at 0 s, the request is sent at 0.1, 0.2 and so on to 0.9 s, the first cycle past
        // 0.864 s, which makes nine writes.
        size_t writes;
    } cases[] = {{false, lrNoEcho, 9}, {true, lrNoReply, 1}};
    link->RegisterModule(0x52);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echo ? "echo" : "no echo");
        bus.SetEcho(c.echo);
        bus.ClearWrites();
        const double start = clock.Now();
        TBusMessage msg = Request(0x52, {0x22, 0xC9, 0xFE});
        int res = 99;
        link->Transact(msg, res);
        EXPECT_EQ(res, c.result);
        EXPECT_EQ(msg.SA, 0);
        EXPECT_EQ(DataOf(msg), (Bytes{0x22, 0xC9, 0xFE}));
        EXPECT_EQ(bus.Writes().size(), c.writes);
        const double took = (clock.Now() - start) / Second;
        EXPECT_GT(took, 0.864);
        // One poll interval past the time-out, with a margin for rounding in day fractions.
        EXPECT_LT(took, 0.964 + 1e-6);
    }
}

TEST_F(LinkTest, DiagnosticStartAndStopGoOnTheBusOnlyWhenTheModeChanges) {
    link->RegisterModule(0x52);
    GemAnswersPositively();
    int res = 99;
    link->StartDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    EXPECT_TRUE(link->Core().FindModule(0x52)->DiagnosticActive);
    link->StartDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    link->StopDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    EXPECT_FALSE(link->Core().FindModule(0x52)->DiagnosticActive);
    link->StopDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    // Four successful calls but two frames: the repeated start and stop return lrOk without
    // writing.
    EXPECT_EQ(bus.Writes(),
              (std::vector<Bytes>{{0x44, 0x52, 0xF0, 0x10, 0x96}, {0x44, 0x52, 0xF0, 0x20, 0xA6}}));
    link->StartDiagnostic(0x33, res);
    EXPECT_EQ(res, lrNotRegistered);
}

TEST_F(LinkTest, FailedDiagnosticStartOrStopLeavesTheModeAsItWas) {
    link->RegisterModule(0x52);
    int res = 99;
    link->StartDiagnostic(0x52, res); // echoed, never answered
    EXPECT_EQ(res, lrNoReply);
    EXPECT_FALSE(link->Core().FindModule(0x52)->DiagnosticActive);
    GemAnswersPositively();
    link->StartDiagnostic(0x52, res);
    // With the echo off as well, the stop ends in lrNoEcho instead of lrNoReply.
    bus.SetResponder(nullptr);
    bus.SetEcho(false);
    link->StopDiagnostic(0x52, res);
    EXPECT_EQ(res, lrNoEcho);
    EXPECT_TRUE(link->Core().FindModule(0x52)->DiagnosticActive);
}

TEST_F(LinkTest, KeepAliveFollowsMoreThan4Point32SecondsWithoutTransmission) {
    link->RegisterModule(0x52);
    link->RegisterModule(0x10); // never in diagnostic mode: never kept alive
    GemAnswersPositively();
    int res = 99;
    link->StartDiagnostic(0x52, res);
    ASSERT_EQ(res, lrOk);
    const double sentAt = link->Core().FindModule(0x52)->LastSent;
    bus.ClearWrites();
    int cycles = 0;
    // The cap of 100 cycles, 10 s, ends the loop if no keep-alive comes.
    while (bus.Writes().empty() && cycles < 100) {
        Cycle();
        ++cycles;
    }
    ASSERT_EQ(bus.Writes().size(), 1u);
    EXPECT_EQ(bus.Writes()[0], (Bytes{0x44, 0x52, 0xF0, 0x3F, 0xC5}));
    // Queued by the first cleanup past 4.32 s, sent by the cycle after it.
    const double queuedAfter = (clock.Now() - 0.1 * Second - sentAt) / Second;
    // In 100 ms steps only 4.4 s fits between these bounds.
    EXPECT_GT(queuedAfter, 4.32);
    EXPECT_LE(queuedAfter, 4.42 + 1e-6);

    // Answered, it is done: the next cleanup frees it.
    Cycles(2);
    EXPECT_TRUE(link->Core().FindModule(0x52)->Requests.empty());
    EXPECT_EQ(bus.Writes().size(), 1u);
}

TEST_F(LinkTest, NestedTransactionsBothGetTheirAnswers) {
    link->RegisterModule(0x52);
    GemAnswersPositively();
    // A second exchange started by an event handler inside the first one's
    // wait, as a quick second double-click does; it lasts past the first
    // one's time-out.
    TBusMessage inner = Request(0x52, {0x22, 0xC9, 0xFE});
    int innerRes = 99;
    int steps = 0;
    clock.SetIdleStep([&] {
        Cycle();
        // The inner wait runs this same step, so the count must match just once. The outer request
        // is sent in step 1 and answered in step 2, the inner one takes steps 3 and 4, and eight
        // more cycles bring the clock to 1.2 s before the outer wait resumes.
        if (++steps == 2) {
            link->Transact(inner, innerRes);
            Cycles(8);
        }
    });
    TBusMessage outer = Request(0x52, {0xB1, 0x01, 0x55, 1, 2, 3, 4});
    int outerRes = 99;
    link->Transact(outer, outerRes);
    EXPECT_EQ(innerRes, lrOk);
    EXPECT_EQ(DataOf(inner), (Bytes{0x62, 0xC9, 0xFE}));
    EXPECT_EQ(outerRes, lrOk);
    // The differing service bytes, 0xB1 to 0xF1 and 0x22 to 0x62, would expose swapped answers.
    EXPECT_EQ(DataOf(outer), (Bytes{0xF1, 0x01, 0x55, 1, 2, 3, 4}));
}
