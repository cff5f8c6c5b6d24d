#include "LinkFixture.h"

#include "platform/os/EventWait.h"

#include <QElapsedTimer>

namespace {
constexpr double Second = 1.0 / 86400.0;
}

// The poll cycle can be held (in one of ReadInput's message boxes, its timer
// off); the wait then ends by itself one poll interval past the time-out.
TEST_F(LinkTest, WaitEndsByItselfWhenNoPollCycleCompletesTheRequest) {
    link->RegisterModule(0x52);
    struct Case {
        int cyclesBeforeHold; // poll cycles that still run
        int result;
    } cases[] = {{0, lrNoEcho}, {2, lrNoReply}}; // two cycles: sent, then echo seen
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cyclesBeforeHold);
        int cycles = 0;
        clock.SetIdleStep([&] {
            if (cycles++ < c.cyclesBeforeHold)
                Cycle();
            else
                clock.AdvanceMs(50);
        });
        const double start = clock.Now();
        TBusMessage msg = Request(0x52, {0x22, 0xC9, 0xFE});
        int res = 99;
        link->Transact(msg, res);
        EXPECT_EQ(res, c.result);
        EXPECT_EQ(msg.SA, 0);
        const double took = (clock.Now() - start) / Second;
        EXPECT_GT(took, 0.964);
        EXPECT_LT(took, 1.02);
        clock.SetIdleStep([this] { Cycle(); });
        Cycles(2); // clear the finished request away
    }
}

TEST_F(LinkTest, WaitedRequestOutlivesItsModulesRemoval) {
    link->RegisterModule(0x52);
    bool unregistered = false;
    clock.SetIdleStep([&] {
        if (!unregistered) {
            link->UnregisterModule(0x52); // an event handler inside the wait
            unregistered = true;
        }
        Cycle();
    });
    const double start = clock.Now();
    TBusMessage msg = Request(0x52, {0x22, 0xC9, 0xFE});
    int res = 99;
    link->Transact(msg, res);
    EXPECT_EQ(res, lrNoEcho); // the port closed with the last registration
    // At the first look past the time-out, as if it were still queued: not
    // only at the wait's own deadline.
    const double took = (clock.Now() - start) / Second;
    EXPECT_GT(took, 0.864);
    EXPECT_LT(took, 0.964 - 1e-6);
    EXPECT_TRUE(link->Core().Modules().empty());
    Cycles(2); // and the request is freed once its waiter is done (ASan would tell otherwise)
}

// The start is answered, then, before its waiter resumes, a handler
// unregisters the module, lets the poll cycle take it out and registers the
// address again: the new record is not in diagnostic mode.
TEST_F(LinkTest, StartAnsweredForARemovedModuleLeavesItsSuccessorAlone) {
    link->RegisterModule(0x52);
    GemAnswersPositively();
    int steps = 0;
    clock.SetIdleStep([&] {
        Cycle();
        if (++steps == 2) { // sent, then echoed and answered
            link->UnregisterModule(0x52);
            Cycle();
            link->RegisterModule(0x52);
        }
    });
    int res = 99;
    link->StartDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    ASSERT_NE(link->Core().FindModule(0x52), nullptr);
    EXPECT_FALSE(link->Core().FindModule(0x52)->DiagnosticActive);
}

TEST_F(LinkTest, WithTesterZeroWaitsStillEndWithARealOutcome) {
    link->SetTester(0);
    link->RegisterModule(0x52);
    bus.SetResponder([](MemoryConverter& c, const Bytes& w) {
        if (w[3] == 0x22)
            c.Feed(FrameOf(0x00, 0x52, {0x62, 0xC9, 0xFE}));
    });
    TBusMessage msg = Request(0x52, {0x22, 0xC9, 0xFE});
    int res = 99;
    link->Transact(msg, res);
    EXPECT_EQ(res, lrOk);
    EXPECT_EQ(DataOf(msg), (Bytes{0x62, 0xC9, 0xFE}));

    const double start = clock.Now();
    link->StartDiagnostic(0x52, res); // never answered
    EXPECT_EQ(res, lrNoReply);
    EXPECT_GT((clock.Now() - start) / Second, 0.864);
}

TEST(LinkWait, LinkDestroyedInsideItsOwnWaitEndsTheWait) {
    DialogRecorder dialogs;
    MemoryConverter bus;
    ManualClock clock;
    auto* link = new T_Telvane(nullptr, {bus.Opener(), &clock, &dialogs});
    HoldTimer(*link);
    link->SetTester(0xF0);
    link->RegisterModule(0x52);
    clock.SetIdleStep([&] {
        delete link;
        link = nullptr;
    });
    TBusMessage msg = Request(0x52, {0x10});
    int res = 99;
    link->Transact(msg, res);
    EXPECT_EQ(res, lrNoEcho);
    EXPECT_EQ(link, nullptr);
}

// The real timer and the real clock: the wait blocks in the event loop and
// the poll cycle runs as the timer's event.
TEST(LinkWait, RealTimerCompletesATransactionWithinAFewPollIntervals) {
    MemoryConverter bus;
    bus.SetResponder([](MemoryConverter& c, const Bytes& w) {
        c.Feed(FrameOf(w[2], 0x52, {static_cast<std::uint8_t>(w[3] + 0x40)}));
    });
    T_Telvane link(nullptr, {.openPort = bus.Opener()});
    link.SetTester(0xF0);
    link.RegisterModule(0x52);
    QElapsedTimer elapsed;
    elapsed.start();
    int res = 99;
    link.StartDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    EXPECT_LT(elapsed.elapsed(), 864);
}

TEST(EventWait, ManualClockWithoutAStepJumpsToTheDeadline) {
    ManualClock clock(100.0);
    EXPECT_FALSE(platform::WaitUntil([] { return false; }, 100.5, clock));
    EXPECT_GT(clock.Now(), 100.5);
    EXPECT_TRUE(platform::WaitUntil([] { return true; }, 0.0, clock));
}
