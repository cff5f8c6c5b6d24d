// The link's rules on the core: bytes in and time -> frame out and the
// requests' states.
#include "CoreFixture.h"

namespace {

const Bytes Read = {0x22, 0xC9, 0xFE};
const Bytes ReadFrame = FrameOf(0x52, 0xF0, Read); // written, and its echo
const Bytes ReadReply = FrameOf(0xF0, 0x52, {0x62, 0xC9, 0xFE});
const Bytes KeepAlive = FrameOf(0x52, 0xF0, {0x3F});
const Bytes KeepAliveReply = FrameOf(0xF0, 0x52, {0x7F});

} // namespace

// Each row applies the events in order to a fresh request: E its echo, A a
// reply, T its time-out, F its waiter taking the outcome.
TEST(Request, OneStateFromQueuedToDone) {
    struct Case {
        bool waited;
        const char* events;
        const char* state;
        int outcome;
    } cases[] = {
        {true, "", "queued", lrNoEcho},    {true, "E", "echoed", lrNoEcho},
        {true, "T", "no echo", lrNoEcho},  {true, "ET", "no reply", lrNoReply},
        {true, "A", "answered 7F", lrOk},  {true, "EA", "answered 7F", lrOk},
        {true, "AT", "answered 7F", lrOk}, // an answer is never timed out
        {true, "TA", "no echo", lrNoEcho}, // nor a time-out answered
        {true, "AE", "answered 7F", lrOk}, // nor an answer echoed
        {true, "AF", "done", lrOk},        // the waiter took it
        {true, "ETF", "done", lrNoReply},  //
        {false, "A", "done", lrOk},        // nobody waits: done at once
        {false, "ET", "done", lrNoReply},  //
        {false, "E", "echoed", lrNoEcho},  //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.waited ? "waited " : "") + c.events);
        TRequestNode r(Message(0x52, 0xF0, {0x3F}), 0, c.waited);
        for (const char* e = c.events; *e; ++e) {
            switch (*e) {
            case 'E':
                r.EchoSeen();
                break;
            case 'A':
                r.Answer(Message(0xF0, 0x52, {0x7F}));
                break;
            case 'T':
                r.TimeOut();
                break;
            case 'F':
                r.Finish();
                break;
            }
        }
        EXPECT_EQ(Describe(r), c.state);
        if (!r.Pending()) {
            EXPECT_EQ(r.Outcome(), c.outcome);
            EXPECT_EQ(r.Msg().SA, 0); // cleared on completion, so its echo no longer matches
        } else {
            EXPECT_EQ(r.Msg().SA, 0xF0);
        }
    }
}

TEST_F(CoreTest, RegistryRefusesAListedAddressEvenWhenRemoved) {
    EXPECT_EQ(core.RegisterModule(0x52, now), lrOk);
    EXPECT_EQ(core.RegisterModule(0x52, now), lrAlreadyRegistered);
    EXPECT_EQ(core.RegisterModule(0x10, now), lrOk);
    EXPECT_FALSE(core.UnregisterModule(0x77));
    EXPECT_TRUE(core.UnregisterModule(0x52));
    EXPECT_TRUE(core.UnregisterModule(0x52)); // still listed
    EXPECT_EQ(core.RegisterModule(0x52, now), lrAlreadyRegistered);
    ASSERT_NE(core.FindModule(0x52), nullptr);
    EXPECT_TRUE(core.FindModule(0x52)->Removed);
    EXPECT_EQ(core.FindModule(0x52)->LastSent, Start);
    EXPECT_EQ(ModuleOrder(), (Bytes{0x52, 0x10}));
}

// A silent module: without an echo the frame goes out every cycle until its
// time-out; with one it goes out once. Either ends at the first cleanup past
// 0.864 s (the ninth cycle, 0.9 s after queueing).
TEST_F(CoreTest, SilentModuleTimesOutWithNoEchoOrNoReply) {
    core.RegisterModule(0x52, now);
    Queue(0x52, Read);
    Run({
        {{}, ReadFrame, {"queued"}},
        {{}, ReadFrame, {"queued"}},
        {{}, ReadFrame, {"queued"}},
        {{}, ReadFrame, {"queued"}},
        {{}, ReadFrame, {"queued"}},
        {{}, ReadFrame, {"queued"}},
        {{}, ReadFrame, {"queued"}},
        {{}, ReadFrame, {"queued"}}, // 0.8 s
        {{}, ReadFrame, {"no echo"}},
        {{}, {}, {"no echo"}},
    });
    EXPECT_EQ(DataOf(waited[0]->Msg()), Read);
    waited[0]->Finish();
    Cycle(); // frees it
    EXPECT_TRUE(QueueOf(0x52).empty());
    waited.clear();

    Queue(0x52, Read);
    Run({
        {{}, ReadFrame, {"queued"}},
        {ReadFrame, {}, {"echoed"}},
        {{}, {}, {"echoed"}},
        {{}, {}, {"echoed"}},
        {{}, {}, {"echoed"}},
        {{}, {}, {"echoed"}},
        {{}, {}, {"echoed"}},
        {{}, {}, {"echoed"}}, // 0.8 s
        {{}, {}, {"no reply"}},
    });
    EXPECT_EQ(QueueOf(0x52), std::vector<std::string>{"no reply"}); // until its waiter is done
}

TEST_F(CoreTest, UnechoedFrameGoesOutAgainUntilItsEchoArrives) {
    core.RegisterModule(0x52, now);
    Queue(0x52, {0x3F});
    Run({
        {{}, KeepAlive, {"queued"}},
        {{}, KeepAlive, {"queued"}},
        {{}, KeepAlive, {"queued"}},
        {Join({KeepAlive, KeepAliveReply}), {}, {"answered 7F"}},
        {{}, {}, {"answered 7F"}},
    });
}

// A reply that arrives before the echo completes the request all the same;
// it does not go out again.
TEST_F(CoreTest, ReplyWithoutAnEchoCompletesTheRequest) {
    core.RegisterModule(0x52, now);
    Queue(0x52, Read);
    Run({
        {{}, ReadFrame, {"queued"}},
        {ReadReply, {}, {"answered 62 C9 FE"}},
    });
    EXPECT_EQ(waited[0]->Msg().TA, 0xF0); // whom the module answered
    EXPECT_EQ(waited[0]->Msg().SA, 0);
}

TEST_F(CoreTest, OneFrameLeavesPerCycleEarliestModuleFirst) {
    core.RegisterModule(0x10, now);
    core.RegisterModule(0x52, now);
    core.SendTesterPresent(0x52, now);
    core.SendTesterPresent(0x10, now);
    const Bytes first = FrameOf(0x10, 0xF0, {0x3F});
    Run({
        {{}, first, {}},
        {first, KeepAlive, {}}, // echoed: the next module's turn
        {KeepAlive, {}, {}},
    });
    EXPECT_EQ(core.FindModule(0x10)->LastSent, Start + 100 * Ms);
    EXPECT_EQ(core.FindModule(0x52)->LastSent, Start + 200 * Ms);
}

TEST_F(CoreTest, EchoMarksEveryEqualRequestAndReplyGoesToTheOldestUnanswered) {
    core.RegisterModule(0x52, now);
    Queue(0x52, {0x3F});
    Queue(0x52, {0x3F});
    const Bytes reply1 = FrameOf(0xF0, 0x52, {0x7F, 0x01});
    const Bytes reply2 = FrameOf(0xF0, 0x52, {0x7F, 0x02});
    const Bytes reply3 = FrameOf(0xF0, 0x52, {0x7F, 0x03});
    const std::vector<std::string> answered = {"answered 7F 01", "answered 7F 02"};
    Run({
        {{}, KeepAlive, {"queued", "queued"}},
        {KeepAlive, {}, {"echoed", "echoed"}}, // one echo marks both
        {Join({reply1, reply2}), {}, answered},
        {reply3, {}, answered}, // nobody left to take it
    });
    // Past the time-out, their waiters still away: an answer once given is
    // kept, and answered requests never go out again.
    for (int i = 0; i < 10; ++i)
        Run({{{}, {}, answered}});
    waited[0]->Finish();
    waited[1]->Finish();
    Cycle();
    EXPECT_TRUE(QueueOf(0x52).empty());
}

// A reply belongs to the module that sent it: a frame to the tester from
// another address (a module nobody registered) answers no request.
TEST_F(CoreTest, AFrameFromAnotherAddressAnswersNoRequest) {
    core.RegisterModule(0x52, now);
    Queue(0x52, {0x3F});
    Run({
        {{}, KeepAlive, {"queued"}},
        {KeepAlive, {}, {"echoed"}},
        {FrameOf(0xF0, 0x60, {0x7F, 0x01}), {}, {"echoed"}},
        {FrameOf(0xF0, 0x52, {0x7F, 0x02}), {}, {"answered 7F 02"}},
    });
}

// A keep-alive has no waiter: answered, it is done at once and freed in the
// same cycle, and the next reply reaches the request behind it. While it is
// unanswered and the oldest, a reply goes to it.
TEST_F(CoreTest, KeepAliveAnsweredIsDoneAtOnceAndTheNextReplyReachesTheWaiter) {
    core.RegisterModule(0x52, now);
    core.SendTesterPresent(0x52, now);
    Queue(0x52, Read);
    Run({
        {{}, KeepAlive, {"queued"}},
        {Join({KeepAlive, KeepAliveReply}), ReadFrame, {"queued"}},
    });
    EXPECT_EQ(QueueOf(0x52), std::vector<std::string>{"queued"});
    Run({{Join({ReadFrame, ReadReply}), {}, {"answered 62 C9 FE"}}});
    waited[0]->Finish();
    Cycle(); // frees it
    waited.clear();

    core.SendTesterPresent(0x52, now);
    Queue(0x52, Read);
    Run({
        {{}, KeepAlive, {"queued"}},
        {KeepAlive, ReadFrame, {"queued"}},
        {Join({ReadFrame, ReadReply}), {}, {"echoed"}}, // taken by the keep-alive
    });
    EXPECT_EQ(QueueOf(0x52), std::vector<std::string>{"echoed"});
}

// Queued by the first cleanup more than 4.32 s after the last transmission,
// only for a module in diagnostic mode, and sent by the cycle after it.
TEST_F(CoreTest, KeepAliveFollowsMoreThan4Point32SecondsWithoutTransmission) {
    core.RegisterModule(0x52, now);
    core.RegisterModule(0x10, now); // never in diagnostic mode: never kept alive
    core.FindModule(0x52)->DiagnosticActive = true;
    for (int cycle = 1; cycle <= 44; ++cycle) { // 4.4 s: queued by this cleanup
        SCOPED_TRACE(cycle);
        EXPECT_EQ(Cycle(), Bytes{});
    }
    EXPECT_EQ(QueueOf(0x52), std::vector<std::string>{"queued"});
    EXPECT_EQ(Cycle(), KeepAlive);
    EXPECT_EQ(core.FindModule(0x52)->LastSent, now);
    Cycle(Join({KeepAlive, KeepAliveReply}));
    EXPECT_TRUE(QueueOf(0x52).empty());
    EXPECT_TRUE(QueueOf(0x10).empty());
    for (int cycle = 1; cycle <= 43; ++cycle)
        EXPECT_EQ(Cycle(), Bytes{});
    EXPECT_EQ(Cycle(), KeepAlive); // the next one, 4.4 s after the last
}

TEST_F(CoreTest, UnregisteredModuleLeavesOnlyFromTheEndOfTheList) {
    core.RegisterModule(0x10, now);
    core.RegisterModule(0x52, now);
    core.UnregisterModule(0x52); // last: removed by the next cycle
    core.UnregisterModule(0x10);
    Cycle();
    EXPECT_EQ(ModuleOrder(), Bytes{0x10});
    Cycle();
    EXPECT_TRUE(ModuleOrder().empty());

    // A first module unregistered stays, is found, and still transmits and is
    // kept alive, until the one behind it has gone.
    core.RegisterModule(0x52, now);
    core.RegisterModule(0x10, now);
    core.FindModule(0x52)->DiagnosticActive = true;
    core.UnregisterModule(0x52);
    std::vector<Bytes> out;
    for (int i = 0; i < 50; ++i)
        if (Bytes frame = Cycle(); !frame.empty())
            out.push_back(frame);
    EXPECT_EQ(ModuleOrder(), (Bytes{0x52, 0x10}));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0], KeepAlive);
    Queue(0x52, Read);
    EXPECT_EQ(Cycle(KeepAlive), ReadFrame);

    core.UnregisterModule(0x10);
    Cycle();
    EXPECT_EQ(ModuleOrder(), Bytes{0x52});
    Cycle();
    EXPECT_TRUE(ModuleOrder().empty());
    for (int i = 0; i < 60; ++i) // no keep-alive, and no diagnostic stop, for a removed module
        EXPECT_EQ(Cycle(), Bytes{});
}

// The waiter holds its request: the module's removal leaves it intact, and
// nothing else keeps it.
TEST_F(CoreTest, WaitedRequestOutlivesItsModulesRemoval) {
    core.RegisterModule(0x52, now);
    Queue(0x52, Read);
    core.UnregisterModule(0x52);
    Run({{{}, ReadFrame, {"queued"}}});
    EXPECT_TRUE(ModuleOrder().empty());
    EXPECT_EQ(waited[0].use_count(), 1);
    Run({{ReadReply, {}, {"queued"}}}); // no module to take a reply for it
    waited[0]->TimeOut();
    EXPECT_EQ(waited[0]->Finish(), lrNoEcho);
}

// The state, not the cleared SA, tells a completed request from a pending
// one, so a tester address of 0 works like any other.
TEST_F(CoreTest, WithTesterZeroEchoAndReplyAreToldApart) {
    core.SetTester(0);
    core.RegisterModule(0x52, now);
    Queue(0x52, Read);
    const Bytes out = FrameOf(0x52, 0x00, Read);
    Run({
        {{}, out, {"queued"}},
        {out, {}, {"echoed"}},
        {FrameOf(0x00, 0x52, {0x62, 0xC9, 0xFE}), {}, {"answered 62 C9 FE"}},
    });
    Queue(0x52, {0x10});
    Run({{{}, FrameOf(0x52, 0x00, {0x10}), {"answered 62 C9 FE", "queued"}}});
    Run({{FrameOf(0x52, 0x00, {0x10}), {}, {"answered 62 C9 FE", "echoed"}}});
    for (int i = 0; i < 6; ++i)
        Cycle();
    EXPECT_EQ(States(), (std::vector<std::string>{"answered 62 C9 FE", "echoed"})); // 0.8 s
    Cycle();
    EXPECT_EQ(States(), (std::vector<std::string>{"answered 62 C9 FE", "no reply"}));
}

TEST_F(CoreTest, WithNoModuleRegisteredFramesAreDroppedAndNothingIsSent) {
    EXPECT_EQ(Cycle(Join({ReadFrame, ReadReply, KeepAlive})), Bytes{});
    EXPECT_EQ(core.InLength(), 0);
}

// Received bytes are taken only up to the buffer's room.
TEST_F(CoreTest, InputNeverHoldsMoreThanTheBuffer) {
    const Bytes many(2000, 0x00);
    core.Receive(many.data(), static_cast<int>(many.size()));
    EXPECT_EQ(core.InLength(), buslink::TLinkCore::InBufferSize);
    EXPECT_EQ(core.InRoom(), 0);
    core.TakeFrames();
    EXPECT_EQ(core.InLength(), 4); // never a frame: worked off to the last four
}
