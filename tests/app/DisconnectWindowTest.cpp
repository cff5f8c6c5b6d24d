// The converter pulled out while the window writes a flag, or while nothing
// goes on: the button is released at once (diagnostic mode went with the
// device), the rows show their flags unknown, and once the converter is back
// the first start opens it anew and reads the flags.
#include "AppHarness.h"
#include "tests/common/HangingConverter.h"

#include <QFile>
#include <QTest>

#include <filesystem>

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class WindowDisconnect : public AppHarness {
protected:
    // COM2 is a link, as /dev/serial/by-id names are: replugging points it
    // at another converter.
    void LinkComPort2To(const std::string& device) {
        std::filesystem::remove(link_);
        std::filesystem::create_symlink(device, link_);
        setenv("DORVIK_COM2", link_.c_str(), 1);
    }
    std::vector<bool> RowsEnabled() const {
        std::vector<bool> enabled;
        for (int i = 0; i < Form1->CheckListBox1->Items().Count(); ++i)
            enabled.push_back(Form1->CheckListBox1->ItemEnabled(i));
        return enabled;
    }
    void ExpectStartShown() const {
        EXPECT_FALSE(Form1->SpeedButton1->Down());
        EXPECT_EQ(Form1->SpeedButton1->text(), "Start GEM Diagnostic");
    }
    void ExpectStopShown() const {
        EXPECT_TRUE(Form1->SpeedButton1->Down());
        EXPECT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");
    }

    const std::string link_ = home_.filePath("converter").toStdString();
};

// Pulled out as its write reaches it: the message names it, the history
// records that the write may have landed, the button shows the start, and
// the first F5 on the converter plugged back reads the flags.
TEST_F(WindowDisconnect, AfterAWriteCutOffTheFirstF5OnTheConverterPluggedBackReadsTheFlags) {
    HangingConverter converter(0xB1, true);
    ASSERT_FALSE(converter.Path().empty());
    LinkComPort2To(converter.Path());

    OpenWindow();
    const std::vector<bool> enabled = RowsEnabled();
    ClickStartStop();
    ASSERT_THAT(CheckedRows(), ElementsAre(0, 9)); // flags 01 02 ..
    dialogs_.Clear();

    DoubleClickRow(1);
    EXPECT_THAT(Messages(),
                ElementsAre("The converter on COM2 (" + link_ +
                            ") was disconnected while writing the flags. The write was sent "
                            "before it went: may have reached the module: read the flags to see. "
                            "Plug it back in, then start the diagnostic again."));
    QFile history(home_.filePath("gem-history.log"));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_THAT(
        history.readAll().trimmed().split('\n').last().toStdString(),
        AllOf(HasSubstr("\t01 02 03 04 -> 03 02 03 04\t"), HasSubstr("\tdisconnected")));
    ExpectStartShown();
    EXPECT_TRUE(RowsShowUnknown());

    GemSimProcess& sim = StartSim(4);
    LinkComPort2To(sim.PtyPath().toStdString());
    dialogs_.Clear();
    QTest::keyClick(Form1->CheckListBox1, Qt::Key_F5);
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    EXPECT_FALSE(RowsShowUnknown());
    EXPECT_EQ(RowsEnabled(), enabled);
    EXPECT_FALSE(Form1->CheckListBox1->GrayCheckMark());
    ExpectStopShown();
    const QStringList sent = sim.Frames(QStringLiteral("RX"));
    ASSERT_THAT(sent, SizeIs(2));
    EXPECT_THAT(sent[0].toStdString(), HasSubstr("52 F0 10"));
    EXPECT_THAT(sent[1].toStdString(), HasSubstr("52 F0 22 C9 FE"));
}

// Pulled out while nothing goes on: no box comes up, but the window shows
// within a poll cycle that diagnostic mode and the flags went with it; a
// double-click writes nothing, and the start after replugging reads.
TEST_F(WindowDisconnect, PulledOutWhileIdleTheButtonIsReleasedAndTheRowsShowTheFlagsUnknown) {
    GemSimProcess& first = StartSim(4);
    LinkComPort2To(first.PtyPath().toStdString());
    OpenWindow();
    ClickStartStop();
    ASSERT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    ExpectStopShown();
    dialogs_.Clear();

    first.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->SpeedButton1->Down(), 5000);
    ExpectStartShown();
    EXPECT_TRUE(RowsShowUnknown());
    EXPECT_THAT(Messages(), IsEmpty());
    DoubleClickRow(1);
    EXPECT_THAT(Messages(), ElementsAre("Read the configuration first  "));

    GemSimProcess& second = StartSim(3, {"--flags", "01 00 00 00 00"});
    LinkComPort2To(second.PtyPath().toStdString());
    dialogs_.Clear();
    ClickStartStop();
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_THAT(CheckedRows(), ElementsAre(0));
    ExpectStopShown();
}

} // namespace
