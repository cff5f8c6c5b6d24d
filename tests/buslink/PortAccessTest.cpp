#include "LinkFixture.h"

#include <QTimer>
#include <QVariant>

using platform::DialogRecorder;
using platform::TModalResult;

TEST(LinkConstruction, StartsClosedOnPortOneWithTheTimerRunningEvery100ms) {
    T_Telvane link(nullptr);
    EXPECT_EQ(link.Port(), 1);
    EXPECT_EQ(link.Tester(), 0);
    EXPECT_TRUE(link.ShowErrors());
    EXPECT_FALSE(link.Opened());
    EXPECT_FALSE(link.InUse());
    EXPECT_EQ(link.InCount(), 0);
    ASSERT_NE(TelvaneTestAccess::Timer(link), nullptr);
    EXPECT_TRUE(TelvaneTestAccess::Timer(link)->isActive());
    EXPECT_EQ(TelvaneTestAccess::Timer(link)->interval(), 100);
}

TEST_F(LinkTest, RegistrationCountsAndOpensAndClosesThePortOnce) {
    EXPECT_EQ(link->RegisterModule(0x52), lrOk);
    EXPECT_EQ(bus.Opens(), std::vector<std::string>{"COM1"});
    EXPECT_EQ(bus.LastBaudRate(), 10400);
    EXPECT_TRUE(link->Opened());
    EXPECT_EQ(link->RegisterModule(0x52), lrAlreadyRegistered);
    EXPECT_EQ(link->RegisterModule(0x10), lrOk);
    EXPECT_EQ(TelvaneTestAccess::ModuleCount(*link), 2);
    EXPECT_EQ(bus.Opens().size(), 1u);

    link->UnregisterModule(0x77); // unknown: nothing
    link->UnregisterModule(0x52);
    EXPECT_TRUE(link->Opened());
    // Still listed until the poll cycle removes it, so it counts down again.
    link->UnregisterModule(0x52);
    EXPECT_EQ(TelvaneTestAccess::ModuleCount(*link), 0);
    EXPECT_FALSE(link->Opened());
    EXPECT_EQ(bus.OpenCount(), 0);

    // Unregistered but not yet removed: refused, not counted, port stays closed.
    EXPECT_EQ(link->RegisterModule(0x52), lrAlreadyRegistered);
    EXPECT_EQ(TelvaneTestAccess::ModuleCount(*link), 0);
    EXPECT_FALSE(link->Opened());
}

TEST_F(LinkTest, OpenFailureAsksAbortOrRetryOnlyWhileShowingErrors) {
    link->SetPort(3);
    bus.FailOpen("COM3");
    dialogs.QueueAbortRetryAnswer(TModalResult::mrRetry);
    dialogs.QueueAbortRetryAnswer(TModalResult::mrNone); // closing the box retries too
    EXPECT_EQ(link->RegisterModule(0x52), lrOk);         // counted even though closed
    EXPECT_EQ(bus.Opens().size(), 3u);
    ASSERT_EQ(dialogs.Entries().size(), 3u);
    for (const DialogRecorder::Entry& e : dialogs.Entries()) {
        EXPECT_EQ(e.kind, DialogRecorder::Kind::AbortRetry);
        EXPECT_EQ(e.text, "Error opening COM3: ");
    }
    EXPECT_FALSE(link->Opened());
    EXPECT_EQ(TelvaneTestAccess::ModuleCount(*link), 1);

    dialogs.Clear();
    link->SetShowErrors(false);
    EXPECT_FALSE(TelvaneTestAccess::OpenPort(*link));
    EXPECT_EQ(bus.Opens().size(), 4u);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(LinkTest, RefusedLineSettingsLeaveThePortOpen) {
    bus.SetLineSettingsFail(true);
    link->RegisterModule(0x52);
    EXPECT_TRUE(link->Opened());
}

TEST_F(LinkTest, PortChangeReopensOnlyAnOpenPort) {
    link->setProperty("Port", 2); // as the form sets it: through the accessor
    EXPECT_EQ(link->Port(), 2);
    EXPECT_TRUE(bus.Opens().empty());
    link->RegisterModule(0x52);
    link->setProperty("Port", 2); // same value: nothing
    link->setProperty("Port", 4);
    EXPECT_EQ(bus.Opens(), (std::vector<std::string>{"COM2", "COM4"}));
    EXPECT_EQ(bus.OpenCount(), 1);
    EXPECT_TRUE(link->Opened());
}

TEST_F(LinkTest, ReadTakesWaitingBytesAndKeepsThemAcrossReopen) {
    EXPECT_FALSE(TelvaneTestAccess::ReadInput(*link)); // closed
    link->RegisterModule(0x52);
    EXPECT_FALSE(TelvaneTestAccess::ReadInput(*link)); // nothing waiting
    EXPECT_EQ(TelvaneTestAccess::InLength(*link), 0);
    bus.Feed({0x01, 0x02, 0x03});
    EXPECT_EQ(link->InCount(), 3);
    EXPECT_TRUE(TelvaneTestAccess::ReadInput(*link));
    EXPECT_EQ(link->InCount(), 0);
    link->SetPort(2); // close and reopen
    EXPECT_EQ(TelvaneTestAccess::InBuffer(*link), (Bytes{0x01, 0x02, 0x03}));
}

TEST_F(LinkTest, ReadReportsOverflowPast1004BytesAndNeverStoresPastTheBuffer) {
    link->SetShowErrors(false); // the overflow box shows regardless
    link->RegisterModule(0x52);
    bus.Feed(Bytes(1004, 0x00));
    EXPECT_TRUE(TelvaneTestAccess::ReadInput(*link));
    EXPECT_TRUE(dialogs.Entries().empty());
    bus.Feed(Bytes(1, 0x00));
    EXPECT_FALSE(TelvaneTestAccess::ReadInput(*link));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Software error- Input Buffer overflow"});
    EXPECT_FALSE(link->InUse());
    bus.Feed(Bytes(2000, 0x00));
    EXPECT_FALSE(TelvaneTestAccess::ReadInput(*link));
    EXPECT_EQ(TelvaneTestAccess::InLength(*link), T_Telvane::InBufferSize);
    EXPECT_EQ(bus.Pending(), 2000 - (T_Telvane::InBufferSize - 1005));
}

TEST_F(LinkTest, ReadDuringAReadIsRefusedWithAMessageOnlyWhileShowingErrors) {
    link->RegisterModule(0x52);
    bus.Feed({0x01});
    TelvaneTestAccess::SetInUse(*link, true);
    EXPECT_FALSE(TelvaneTestAccess::ReadInput(*link));
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Port is in use -- operation aborted"});
    link->SetShowErrors(false);
    EXPECT_FALSE(TelvaneTestAccess::ReadInput(*link));
    EXPECT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(bus.Pending(), 1);
}

TEST_F(LinkTest, ShortWriteFailsAndLongRecordIsNeverWritten) {
    link->RegisterModule(0x52);
    bus.SetWriteLimit(3);
    EXPECT_FALSE(TelvaneTestAccess::SendFrame(*link, Request(0x52, {0x10})));
    bus.SetWriteLimit(-1);
    EXPECT_TRUE(TelvaneTestAccess::SendFrame(*link, Request(0x52, {0x10})));
    TBusMessage tooLong = Request(0x52, {});
    tooLong.Len = 9;
    bus.ClearWrites();
    EXPECT_FALSE(TelvaneTestAccess::SendFrame(*link, tooLong));
    EXPECT_TRUE(bus.Writes().empty());
}

// A converter pulled out and plugged back: the failed port is opened again by
// its name at the next start, and the session starts with a start request
// even though the link still counts the module in diagnostic mode (its stop
// failed). Starts while it is still out ask Abort or Retry and fail.
TEST_F(LinkTest, StartReopensAPortWhoseDeviceFailed) {
    GemAnswersPositively();
    const Bytes start = FrameOf(0x52, 0xF0, {0x10});
    link->RegisterModule(0x52);
    for (int startsWhileOut : {0, 1}) {
        SCOPED_TRACE(startsWhileOut);
        const size_t opens = bus.Opens().size();
        int res = 99;
        link->StartDiagnostic(0x52, res);
        ASSERT_EQ(res, lrOk);
        link->StopDiagnostic(0x52, res);
        link->StartDiagnostic(0x52, res); // healthy: no second open
        ASSERT_EQ(res, lrOk);
        EXPECT_EQ(bus.Opens().size(), opens);

        bus.Unplug();
        bus.ClearWrites();
        TBusMessage read = Request(0x52, {0x22, 0xC9, 0xFE});
        link->Transact(read, res);
        EXPECT_EQ(res, lrNoEcho);
        link->StopDiagnostic(0x52, res);
        EXPECT_EQ(res, lrNoEcho);
        EXPECT_TRUE(bus.Writes().empty());
        EXPECT_TRUE(link->Opened()); // the dead handle is held until the next start

        for (int i = 0; i < startsWhileOut; ++i) {
            link->StartDiagnostic(0x52, res); // the recorder answers Abort
            EXPECT_EQ(res, lrNoEcho);
            EXPECT_FALSE(link->Opened());
        }
        EXPECT_EQ(dialogs.Texts(), std::vector<std::string>(static_cast<size_t>(startsWhileOut),
                                                            "Error opening COM1: "));

        bus.PlugBack();
        dialogs.Clear();
        link->StartDiagnostic(0x52, res);
        EXPECT_EQ(res, lrOk);
        EXPECT_TRUE(link->Opened());
        EXPECT_EQ(bus.Writes(), std::vector<Bytes>{start});
        EXPECT_EQ(bus.Opens().size(), opens + 1 + static_cast<size_t>(startsWhileOut));
        read = Request(0x52, {0x22, 0xC9, 0xFE});
        link->Transact(read, res);
        EXPECT_EQ(res, lrOk);
        EXPECT_TRUE(dialogs.Entries().empty());
    }
}
