// The link over the real COM port layer on a pseudo-terminal, gemsim behind
// it, with the real timer and clock.
#include "tests/common/GemSimProcess.h"

#include "buslink/Telvane.h"
#include "platform/os/EventWait.h"
#include "tests/common/DialogRecorder.h"
#include "tests/common/ScopedEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TBusMessage Request(const Bytes& data) {
    TBusMessage m;
    m.TA = 0x52;
    m.Len = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), m.Data);
    return m;
}

Bytes DataOf(const TBusMessage& m) {
    return Bytes(m.Data, m.Data + m.Len);
}

class EndToEnd : public ::testing::Test {
protected:
    // device: the path COM2 names (a --link path); the pseudo-terminal when empty.
    void StartSim(const QStringList& args, const QString& device = {}) {
        ASSERT_TRUE(sim.Start(args)) << sim.Error().toStdString();
        setenv("DORVIK_COM2", (device.isEmpty() ? sim.PtyPath() : device).toLocal8Bit().constData(),
               1);
        link.setProperty("Port", 2);
        link.SetTester(0xF0);
        ASSERT_EQ(link.RegisterModule(0x52), lrOk);
        ASSERT_TRUE(link.Opened());
    }
    void TearDown() override {
        link.UnregisterModule(0x52);
    }
    // Lets the real event loop run for a while.
    static void RunFor(int ms) {
        platform::Clock& clock = platform::SystemClock();
        platform::WaitUntil([] { return false; }, clock.Now() + ms / platform::MsPerDay, clock);
    }

    const ScopedComPorts ports; // none mapped until StartSim maps COM2
    DialogRecorder dialogs; // any box would be a failure; none is answered by hand
    GemSimProcess sim{DORVIK_GEMSIM_PATH};
    T_Telvane link{nullptr, {.dialogs = &dialogs}};
};

} // namespace

TEST_F(EndToEnd, ReadsWritesAndReadsBackTheFlags) {
    StartSim({"--flags", "81 40 00 00 00"});
    int res = 99;
    link.StartDiagnostic(0x52, res);
    ASSERT_EQ(res, lrOk);

    TBusMessage read = Request({0x22, 0xC9, 0xFE});
    link.Transact(read, res);
    ASSERT_EQ(res, lrOk);
    EXPECT_EQ(read.TA, 0xF0);
    EXPECT_EQ(DataOf(read), (Bytes{0x62, 0xC9, 0xFE, 0x81, 0x40, 0x00, 0x00, 0x00}));

    TBusMessage write = Request({0xB1, 0x01, 0x55, 0x83, 0x40, 0x00, 0x01});
    link.Transact(write, res);
    ASSERT_EQ(res, lrOk);
    EXPECT_EQ(DataOf(write), (Bytes{0xF1, 0x01, 0x55}));

    read = Request({0x22, 0xC9, 0xFE});
    link.Transact(read, res);
    ASSERT_EQ(res, lrOk);
    EXPECT_EQ(DataOf(read), (Bytes{0x62, 0xC9, 0xFE, 0x83, 0x40, 0x00, 0x01, 0x00}));
    EXPECT_EQ(sim.Flags(), (std::array<std::uint8_t, 5>{0x83, 0x40, 0x00, 0x01, 0x00}));

    link.StopDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    EXPECT_TRUE(dialogs.Entries().empty());
}

TEST_F(EndToEnd, MissingConverterOrModuleGivesNoEchoOrNoReply) {
    struct Case {
        const char* fault;
        int result;
    } cases[] = {{"--no-echo", lrNoEcho}, {"--silent", lrNoReply}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        StartSim({c.fault});
        int res = 99;
        link.StartDiagnostic(0x52, res);
        EXPECT_EQ(res, c.result);
        link.UnregisterModule(0x52);
        RunFor(200); // the poll cycle removes the record
        sim.Stop();
    }
}

TEST_F(EndToEnd, KeepAliveGoesOutWhileIdleInDiagnosticMode) {
    StartSim({});
    int res = 99;
    link.StartDiagnostic(0x52, res);
    ASSERT_EQ(res, lrOk);
    RunFor(4800);
    EXPECT_TRUE(sim.Frames("RX").contains("44 52 F0 3F C5"))
        << sim.LogLines().join('\n').toStdString();
    EXPECT_TRUE(sim.Frames("TX").contains("44 F0 52 7F 05"));
    // Still in diagnostic mode thanks to it: a read right after the
    // keep-alive's answer is answered too.
    TBusMessage read = Request({0x22, 0xC9, 0xFE});
    link.Transact(read, res);
    EXPECT_EQ(res, lrOk);
}

// The converter pulled out mid-session and plugged back in: a new terminal
// (perhaps under the old number) behind the same path. The stop fails at once; a start while it is
// out asks Abort or Retry; the first start once it is back opens it again and starts the session.
TEST_F(EndToEnd, ConverterPluggedBackInStartsAgainOnTheNextStart) {
    QTemporaryDir dir;
    const QString device = dir.filePath("gem");
    StartSim({"--link", device}, device);
    int res = 99;
    link.StartDiagnostic(0x52, res);
    ASSERT_EQ(res, lrOk);

    sim.Stop();
    link.StopDiagnostic(0x52, res);
    EXPECT_EQ(res, lrDisconnected);  // told at once: the device is gone
    link.StartDiagnostic(0x52, res); // the recorder answers Abort
    EXPECT_EQ(res, lrNoEcho);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>{"Error opening COM2: "});

    GemSimProcess again{DORVIK_GEMSIM_PATH};
    ASSERT_TRUE(again.Start({"--link", device})) << again.Error().toStdString();
    dialogs.Clear();
    link.StartDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    TBusMessage read = Request({0x22, 0xC9, 0xFE});
    link.Transact(read, res);
    EXPECT_EQ(res, lrOk);
    EXPECT_EQ(again.Frames("RX").value(0), "44 52 F0 10 96");
    EXPECT_TRUE(dialogs.Entries().empty());
}

// Noise at about the line's full rate: a start during it and one right after
// it succeed, and no overflow box is shown.
TEST_F(EndToEnd, StartsDuringAndRightAfterLineNoise) {
    StartSim({"--line-noise", "1000", "--line-noise-ms", "1500"});
    RunFor(700);
    int res = 99;
    link.StartDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    link.StopDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    RunFor(1000); // the noise is over
    link.StartDiagnostic(0x52, res);
    EXPECT_EQ(res, lrOk);
    TBusMessage read = Request({0x22, 0xC9, 0xFE});
    link.Transact(read, res);
    EXPECT_EQ(res, lrOk);
    EXPECT_TRUE(dialogs.Entries().empty()) << dialogs.Texts().front();
}

// --link makes a path name the pseudo-terminal: it replaces an earlier link
// there and removes its own at the end, but never a file of the user's.
TEST(GemSimLink, ReplacesOnlyALinkAndNeverAFile) {
    QTemporaryDir dir;
    const QString stale = dir.filePath("stale-link");
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), stale));
    {
        GemSimProcess sim{DORVIK_GEMSIM_PATH};
        ASSERT_TRUE(sim.Start({"--link", stale})) << sim.Error().toStdString();
        EXPECT_EQ(QFileInfo(stale).symLinkTarget(), sim.PtyPath());
        sim.Stop();
        EXPECT_FALSE(QFileInfo(stale).isSymLink());
    }
    const QString file = dir.filePath("gem.dat");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Radio\n");
    }
    GemSimProcess sim{DORVIK_GEMSIM_PATH};
    EXPECT_FALSE(sim.Start({"--link", file}));
    ASSERT_FALSE(QFileInfo(file).isSymLink()); // before reading: a terminal would block
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Radio\n");
}
