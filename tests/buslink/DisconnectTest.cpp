// A converter pulled out while a request waits: the request ends in the poll
// cycle that sees the failure, by whether its frame had gone to the port, and
// what was read before the failure still counts.
#include "tests/buslink/LinkFixture.h"

#include <string>

namespace {

struct DisconnectCase {
    std::string name;
    int unplugBeforeCycle; // 0: before the request is made
    bool echo;             // the converter echoes the frame
    bool reply;            // the GEM answers it
    bool keepTaken;        // the port had taken the bytes in before it failed
    int result;
    bool written; // the frame reached the port
};

class LinkDisconnect : public LinkTest, public ::testing::WithParamInterface<DisconnectCase> {};

TEST_P(LinkDisconnect, RequestEndsInTheCycleThatSeesTheFailure) {
    const DisconnectCase& c = GetParam();
    bus.SetEcho(c.echo);
    if (c.reply)
        GemAnswersPositively();
    link->RegisterModule(0x52);
    int cycles = 0;
    clock.SetIdleStep([&] {
        ++cycles;
        if (cycles == c.unplugBeforeCycle)
            bus.Unplug(c.keepTaken);
        Cycle();
    });
    if (c.unplugBeforeCycle == 0)
        bus.Unplug();

    const double queued = clock.Now();
    TBusMessage read = Request(0x52, {0x22, 0xC9, 0xFE});
    int res = 99;
    link->Transact(read, res);

    EXPECT_EQ(res, c.result);
    EXPECT_EQ(cycles, c.unplugBeforeCycle) << "ended in the cycle that saw the failure";
    EXPECT_LT(clock.Now() - queued, buslink::TLinkCore::RequestTimeout);
    EXPECT_EQ(bus.Writes().empty(), !c.written);
    EXPECT_EQ(read.SA, 0);
    if (res == lrOk) {
        EXPECT_EQ(DataOf(read), (Bytes{0x62, 0xC9, 0xFE}));
    }
    EXPECT_TRUE(dialogs.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    AtEachStep, LinkDisconnect,
    ::testing::Values(
        DisconnectCase{"GoneBeforeTheRequest", 0, true, true, false, lrDisconnected, false},
        DisconnectCase{"GoneBeforeItWentOut", 1, true, true, false, lrDisconnected, false},
        DisconnectCase{"GoneAfterItWentOutNothingBack", 2, false, false, false,
                       lrDisconnectedAfterSend, true},
        DisconnectCase{"GoneWithItsEchoTakenIn", 2, true, false, true, lrDisconnectedAfterSend,
                       true},
        DisconnectCase{"GoneWithEchoAndReplyLost", 2, true, true, false, lrDisconnectedAfterSend,
                       true},
        DisconnectCase{"GoneWithItsReplyTakenIn", 2, true, true, true, lrOk, true}),
    [](const auto& info) { return info.param.name; });

// Nothing waits out a time-out once the device is gone: a start and a stop
// end at once, and a start after replugging opens the device again.
TEST_F(LinkTest, DiagnosticRequestsEndAtOnceOnAGoneDevice) {
    GemAnswersPositively();
    link->RegisterModule(0x52);
    int res = 99;
    link->StartDiagnostic(0x52, res);
    ASSERT_EQ(res, lrOk);
    bus.Unplug();
    const double before = clock.Now();
    link->StopDiagnostic(0x52, res);
    EXPECT_EQ(res, lrDisconnected);
    EXPECT_EQ(clock.Now(), before);
    bus.PlugBack();
    link->StartDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
}

// Pulled out in diagnostic mode, the converter is told to the link's owner
// once, in the cycle that sees it, however long it stays out. Keep-alives
// fall due meanwhile; after replugging, none goes out ahead of the start,
// where a module fresh out of diagnostic mode would leave it unanswered and
// the start's answer would be taken for its own.
TEST_F(LinkTest, APulledConverterIsToldOnceAndTheStartAfterReplugTakesItsOwnAnswer) {
    ModuleAnswers(0x52, [](const Bytes& req) {
        return req[0] == 0x10 || req[0] == 0x20 ? Bytes{static_cast<std::uint8_t>(req[0] + 0x40)}
                                                : Bytes{};
    });
    int told = 0;
    link->OnDisconnect = [&](QObject* sender) {
        EXPECT_EQ(sender, link.get());
        ++told;
    };
    link->RegisterModule(0x52);
    int res = 99;
    link->StartDiagnostic(0x52, res);
    ASSERT_EQ(res, lrOk);
    Cycles(3);
    EXPECT_EQ(told, 0);

    bus.Unplug();
    Cycle();
    EXPECT_EQ(told, 1);
    Cycles(60); // 6 s: keep-alives fell due
    EXPECT_EQ(told, 1);

    bus.PlugBack();
    bus.ClearWrites();
    link->StartDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    ASSERT_FALSE(bus.Writes().empty());
    EXPECT_EQ(bus.Writes().front(), FrameOf(0x52, 0xF0, {0x10}));

    bus.Unplug(); // the port opened anew is told of again
    Cycle();
    EXPECT_EQ(told, 2);
}

} // namespace
