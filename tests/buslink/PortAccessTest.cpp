#include "LinkFixture.h"

#include "platform/serial/ComPort.h"

#include <QTimer>
#include <QVariant>

#include <functional>

using platform::TModalResult;

TEST(LinkConstruction, StartsClosedOnPortOneWithAPreciseTimerRunningEvery100ms) {
    T_Telvane link(nullptr);
    EXPECT_EQ(link.Port(), 1);
    EXPECT_EQ(link.Tester(), 0);
    EXPECT_TRUE(link.ShowErrors());
    EXPECT_FALSE(link.Opened());
    EXPECT_FALSE(link.InUse());
    EXPECT_EQ(link.InCount(), 0);
    const QTimer* timer = link.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 100);
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer); // a coarse one lands 95 to 105 ms apart
}

TEST_F(LinkTest, RegistrationCountsAndOpensAndClosesThePortOnce) {
    EXPECT_EQ(link->RegisterModule(0x52), lrOk);
    EXPECT_EQ(bus.Opens(), std::vector<std::string>{"COM1"});
    EXPECT_EQ(bus.LastBaudRate(), 10400);
    EXPECT_TRUE(link->Opened());
    EXPECT_EQ(link->RegisterModule(0x52), lrAlreadyRegistered);
    EXPECT_EQ(link->RegisterModule(0x10), lrOk);
    EXPECT_EQ(bus.Opens().size(), 1u);

    link->UnregisterModule(0x77); // unknown: nothing
    link->UnregisterModule(0x52);
    EXPECT_TRUE(link->Opened());
    // Still listed until the poll cycle removes it, so it counts down again:
    // the count is 0 and the port closes, though 0x10 never unregistered.
    link->UnregisterModule(0x52);
    EXPECT_FALSE(link->Opened());
    EXPECT_EQ(bus.OpenCount(), 0);

    // Unregistered but not yet removed: refused, not counted, port stays closed.
    EXPECT_EQ(link->RegisterModule(0x52), lrAlreadyRegistered);
    EXPECT_FALSE(link->Opened());
    // Not counted: the next registration is the first again and opens the port.
    EXPECT_EQ(link->RegisterModule(0x33), lrOk);
    EXPECT_TRUE(link->Opened());
    EXPECT_EQ(bus.Opens().size(), 2u);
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
    // Counted: a second registration does not try to open the port again.
    EXPECT_EQ(link->RegisterModule(0x10), lrOk);
    EXPECT_EQ(bus.Opens().size(), 3u);

    dialogs.Clear();
    link->SetShowErrors(false);
    EXPECT_FALSE(link->OpenPort());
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
    EXPECT_FALSE(link->ReadInput()); // closed
    link->RegisterModule(0x52);
    EXPECT_FALSE(link->ReadInput()); // nothing waiting
    EXPECT_EQ(link->Core().InLength(), 0);
    bus.Feed({0x01, 0x02, 0x03});
    EXPECT_EQ(link->InCount(), 3);
    EXPECT_TRUE(link->ReadInput());
    EXPECT_EQ(link->InCount(), 0);
    link->SetPort(2); // close and reopen
    const buslink::TLinkCore& core = link->Core();
    EXPECT_EQ(Bytes(core.InBuffer(), core.InBuffer() + core.InLength()), (Bytes{0x01, 0x02, 0x03}));
}

TEST_F(LinkTest, ReadReportsOverflowPast1004BytesAndNeverStoresPastTheBuffer) {
    link->SetShowErrors(false); // the overflow box shows regardless
    link->RegisterModule(0x52);
    bus.Feed(Bytes(1004, 0x00));
    EXPECT_TRUE(link->ReadInput());
    EXPECT_TRUE(dialogs.Entries().empty());
    bus.Feed(Bytes(1, 0x00));
    EXPECT_FALSE(link->ReadInput());
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Software error- Input Buffer overflow"});
    EXPECT_FALSE(link->InUse());
    bus.Feed(Bytes(2000, 0x00));
    EXPECT_FALSE(link->ReadInput());
    EXPECT_EQ(link->Core().InLength(), buslink::TLinkCore::InBufferSize);
    EXPECT_EQ(bus.Pending(), 2000 - (buslink::TLinkCore::InBufferSize - 1005));
}

// A port that starts a second read from inside the first, as an event
// handler run by a message box of the first read would.
class ReentrantPort : public platform::ComPort {
public:
    explicit ReentrantPort(std::function<void()> inside) : inside_(std::move(inside)) {}
    bool ApplyLineSettings(int) override { return true; }
    int Write(const std::uint8_t*, int count) override { return count; }
    int BytesWaiting() override { return 1; }
    int Read(std::uint8_t* into, int maxCount) override {
        if (maxCount < 1)
            return 0;
        inside_();
        into[0] = 0x00;
        return 1;
    }
    bool Failed() override { return false; }

private:
    std::function<void()> inside_;
};

TEST_F(LinkTest, ReadDuringAReadIsRefusedWithAMessageOnlyWhileShowingErrors) {
    std::vector<bool> inner;
    platform::TPlatformParts parts = Parts();
    parts.openPort = [&](const std::string&) {
        return std::make_unique<ReentrantPort>([&] {
            EXPECT_TRUE(link->InUse());
            inner.push_back(link->ReadInput());
        });
    };
    UseLink(parts);
    link->RegisterModule(0x52);
    EXPECT_TRUE(link->ReadInput());
    EXPECT_EQ(inner, std::vector<bool>{false});
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Port is in use -- operation aborted"});
    EXPECT_FALSE(link->InUse());
    EXPECT_EQ(link->Core().InLength(), 1); // the refused read took nothing
    link->SetShowErrors(false);
    EXPECT_TRUE(link->ReadInput());
    EXPECT_EQ(inner, (std::vector<bool>{false, false}));
    EXPECT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_EQ(link->Core().InLength(), 2);
}

TEST_F(LinkTest, ShortWriteFailsAndLongRecordIsNeverWritten) {
    link->RegisterModule(0x52);
    bus.SetWriteLimit(3);
    EXPECT_FALSE(link->SendFrame(Request(0x52, {0x10})));
    bus.SetWriteLimit(-1);
    EXPECT_TRUE(link->SendFrame(Request(0x52, {0x10})));
    TBusMessage tooLong = Request(0x52, {});
    tooLong.Len = 9;
    bus.ClearWrites();
    EXPECT_FALSE(link->SendFrame(tooLong));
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
        EXPECT_EQ(res, lrDisconnected); // told at once, never sent
        link->StopDiagnostic(0x52, res);
        EXPECT_EQ(res, lrDisconnected);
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
