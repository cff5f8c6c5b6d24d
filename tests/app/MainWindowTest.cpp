// The tool end to end: start-up, diagnostic mode, reading and writing flags.
#include "AppHarness.h"

#include "app/GemConfig.h"
#include "platform/serial/ComPort.h"

#include <QFile>
#include <QTest>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The order is the row order and also the line order of the saved file. The texts are compared
// character by character, and the first test's loop counts on there being 16 of them.
const std::vector<std::string> LayoutNames = {"radio is present",
                                              "low fuel warning available",
                                              "heated windshield available",
                                              "headlamp washer available",
                                              "door entry switch present",
                                              "DL available",
                                              "Alarm Inibit switch low active",
                                              "GEM Configuration finished",
                                              "reserve 1",
                                              "reserve 2",
                                              "reserve 3",
                                              "reserve 4",
                                              "reserve 5",
                                              "tailgate release button present",
                                              "remote control available",
                                              "rear doors present"};

const char* const ReadRequest = "Send: TA: 52 SA:  0 : 22 : C9 : FE ";
// Bytes are traced in hex, with a space in place of a leading zero, so a zero byte reads " 0".
// Expected texts in this file have to keep that padding.
const char* const DefaultReply = "Rec: TA: F0 SA:  0 : 62 : C9 : FE : 81 : 40 :  0 :  0 :  0 ";

class MainWindow : public AppHarness {};

TEST_F(MainWindow, FirstStartWithoutNamesFileShowsTheLayoutAndSavesItOnClose) {
    StartSim(2);
    OpenWindow();

    EXPECT_THAT(Messages(), ElementsAre("Could not load Flag names"));
    EXPECT_EQ(RowNames(), LayoutNames);
    for (int i = 0; i < 16; ++i) {
        // Rows that come from the built-in layout start disabled; rows from a names file are
        // enabled, as a later test relies on.
        EXPECT_EQ(Form1->CheckListBox1->State(i), csUnchecked);
        EXPECT_FALSE(Form1->CheckListBox1->ItemEnabled(i));
    }
    EXPECT_EQ(Form1->ComboBox1->currentText(), "Comport 2");
    // The index counts from 0 and the ports from 1, so entry 1 is port 2.
    EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 1);
    EXPECT_EQ(Form1->ComboBox1->count(), 4);
    EXPECT_EQ(Form1->Comport1->Port(), 2);
    // 240 is F0 hex, the TA that the replies show in the traces.
    EXPECT_EQ(Form1->Comport1->Tester(), 240);
    EXPECT_TRUE(Form1->Comport1->ShowErrors());
    EXPECT_TRUE(Form1->Comport1->Opened());
    EXPECT_EQ(Form1->windowTitle(), "Dorvik");
    EXPECT_EQ(Form1->SpeedButton1->text(), "Start GEM Diagnostic");
    EXPECT_FALSE(Form1->SpeedButton1->Down());
    EXPECT_FALSE(Form1->SpeedButton1->icon().isNull());
    EXPECT_EQ(Form1->Button1->text(), "Edit...");
    EXPECT_EQ(Form2->windowTitle(), "Edit Flag Names");
    EXPECT_FALSE(Form2->isVisible());
    // The panel across the top, the list filling the rest.
    EXPECT_EQ(Form1->Panel1->geometry(), QRect(0, 0, Form1->width(), 41));
    EXPECT_EQ(Form1->CheckListBox1->y(), 41);
    EXPECT_EQ(Form1->CheckListBox1->width(), Form1->width());
    EXPECT_EQ(Form1->SpeedButton1->geometry(), QRect(248, 0, 177, 41));
    EXPECT_EQ(Form1->font().pointSize(), 8);
    EXPECT_EQ(Form1->CheckListBox1->ItemHeight(), 16);

    CloseWindow();
    // Each name ends in CR LF, the last one included, so the comparison also fails on a missing
    // final line end.
    std::string expected;
    for (const std::string& name : LayoutNames)
        expected += name + "\r\n";
    EXPECT_EQ(ReadNamesFile(), expected);
    // The save must leave no temporary file beside the names file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(NamesFilePath()) + ".tmp"));
}

// The controls that the focus visits on pressing key n times in the form.
std::vector<QWidget*> FocusSteps(QWidget* form, Qt::Key key, int n) {
    std::vector<QWidget*> steps;
    for (int i = 0; i < n; ++i) {
        // The form's own focusWidget() is read afresh in each round, since the key has just moved
        // it. Qt keeps this value per window, so the walk does not need the window to be the
        // active one, but some child must already have the focus.
        QTest::keyClick(form->focusWidget(), key);
        steps.push_back(form->focusWidget());
    }
    return steps;
}

// The start sits in the tab order where it stands, between "Edit..." and the
// list; the other controls keep their order.
TEST_F(MainWindow,
       TabGoesFromThePortChooserToEditToTheStartToTheListAndTheChooserHasTheFocusAtStart) {
    WriteNamesFile("a\r\n");
    OpenWindow();
    ASSERT_EQ(Form1->focusWidget(), Form1->ComboBox1);
    // Four steps make a full circle back to the chooser, which gives the Backtab walk below the
    // same starting point.
    EXPECT_THAT(
        FocusSteps(Form1, Qt::Key_Tab, 4),
        ElementsAre(Form1->Button1, Form1->SpeedButton1, Form1->CheckListBox1, Form1->ComboBox1));
    EXPECT_THAT(
        FocusSteps(Form1, Qt::Key_Backtab, 4),
        ElementsAre(Form1->CheckListBox1, Form1->SpeedButton1, Form1->Button1, Form1->ComboBox1));
    EXPECT_EQ(Form1->Comport1->Port(), 2); // passing over the chooser picks no port
}

TEST_F(MainWindow, StartReadsTheFlagsDoubleClickWritesOneAndStopRestoresTheCaption) {
    GemSimProcess& sim = StartSim(2);
    OpenWindow();

    ClickStartStop();
    // The first "- Ok  " belongs to the start of diagnostic mode, the second to the read that
    // follows it.
    EXPECT_THAT(Traces(), ElementsAre("- Ok  ", ReadRequest, DefaultReply, "- Ok  "));
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    EXPECT_TRUE(Form1->SpeedButton1->Down());
    EXPECT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");
    EXPECT_TRUE(Form1->Session().ConfigRead());

    catcher_->Clear();
    DoubleClickRow(1);
    // Row 1 is bit 1 of the first byte: 81 hex with 02 added gives 83. The write carries four flag
    // bytes while the read returns five. The second half of the list is the read-back, from which
    // the rows are shown.
    EXPECT_THAT(Traces(), ElementsAre("Send: TA: 52 SA:  0 : B1 :  1 : 55 : 83 : 40 :  0 :  0 ",
                                      "Rec: TA: F0 SA:  0 : F1 :  1 : 55 ", "- Ok  ", ReadRequest,
                                      "Rec: TA: F0 SA:  0 : 62 : C9 : FE : 83 : 40 :  0 :  0 :  0 ",
                                      "- Ok  "));
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 1, 7, 14));
    // The simulator is asked directly, so the check does not rest on what the window displays.
    const auto flags = sim.Flags();
    ASSERT_TRUE(flags.has_value());
    EXPECT_EQ((*flags)[0], 0x83);
    EXPECT_EQ((*flags)[1], 0x40);

    // A checked row clears its bit.
    catcher_->Clear();
    DoubleClickRow(7);
    // Row 7 is bit 7: 83 hex without 80 leaves 03, traced as " 3".
    EXPECT_EQ(Traces().at(0), "Send: TA: 52 SA:  0 : B1 :  1 : 55 :  3 : 40 :  0 :  0 ");
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 1, 14));

    ClickStartStop();
    EXPECT_FALSE(Form1->SpeedButton1->Down());
    EXPECT_EQ(Form1->SpeedButton1->text(), "Start GEM Diagnostic");
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 1, 14)); // a stop leaves the states
    EXPECT_THAT(Messages(), ElementsAre("Could not load Flag names"));
}

TEST_F(MainWindow, ClosingInDiagnosticModeSendsNoStopClosesThePortAndSavesTheNames) {
    GemSimProcess& sim = StartSim(2);
    OpenWindow();
    ClickStartStop();
    ASSERT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");

    // Closed directly and not through CloseWindow(), so that the port's state can be checked on
    // Form1 in between.
    Form1->close();
    EXPECT_FALSE(Form1->Comport1->Opened());
    CloseWindow();
    // Finding the start frame first gives the next check its meaning: with an empty log, the
    // absence of a stop frame would prove nothing. In both frames the last byte is the low byte of
    // the sum of the others, here 44 + 52 + F0 + 10 = 196 hex, so 96.
    ASSERT_TRUE(sim.Frames("RX").contains("44 52 F0 10 96")); // the log sees the start
    EXPECT_FALSE(sim.Frames("RX").contains("44 52 F0 20 A6")) << "a stop request went out";
    EXPECT_NE(ReadNamesFile().find("rear doors present\r\n"), std::string::npos);
}

TEST_F(MainWindow, TheListShowsOnlyWhatTheModuleReportedAndEnterWritesTheCurrentRow) {
    // Rows from gem.dat are enabled, so the list's own toggling would apply to them.
    std::string names;
    for (int i = 0; i < 16; ++i)
        names += "flag " + std::to_string(i) + "\r\n";
    WriteNamesFile(names);
    GemSimProcess& sim = StartSim(2);
    OpenWindow();
    // Without this precondition the test would prove little, as a disabled row would not be
    // toggled by the list in the first place.
    ASSERT_TRUE(Form1->CheckListBox1->ItemEnabled(3));
    ClickStartStop();
    ASSERT_THAT(CheckedRows(), ElementsAre(0, 7, 14));

    // A double-click in the check area: the first press, the double-click and
    // the second press would each toggle; the module's answer stands.
    DoubleClickRow(3, 5);
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 3, 7, 14));
    // Bit 3 is 08 hex, so 81 becomes 89: exactly one write landed, since a second one would have
    // cleared the bit again.
    EXPECT_EQ((*sim.Flags())[0], 0x89);

    // Space toggles nothing.
    PressKey(Qt::Key_Space);
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 3, 7, 14));

    // Enter on the current row writes it, as a double-click would.
    catcher_->Clear();
    // The double-click left row 3 current and its flag set, so this write clears it and 89 hex
    // goes back to 81.
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Traces().at(0), "Send: TA: 52 SA:  0 : B1 :  1 : 55 : 81 : 40 :  0 :  0 ");
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    EXPECT_EQ((*sim.Flags())[0], 0x81);
}

struct StartFailure {
    const char* option;
    const char* message;
    // googletest finds this by argument lookup and prints the option in place of the struct's raw
    // bytes.
    friend void PrintTo(const StartFailure& f, std::ostream* os) { *os << f.option; }
};

class MainWindowStartFailure : public AppHarness,
                               public ::testing::WithParamInterface<StartFailure> {};

TEST_P(MainWindowStartFailure, ShowsTheMessageAndReleasesTheButton) {
    StartSim(2, {GetParam().option});
    OpenWindow();
    // No names file is written here, so opening the window has already shown a box about it, which
    // must not count as the start's message.
    dialogs_.Clear();

    ClickStartStop();
    EXPECT_THAT(Messages(), ElementsAre(GetParam().message));
    EXPECT_FALSE(Form1->SpeedButton1->Down());
    EXPECT_EQ(Form1->SpeedButton1->text(), "Start GEM Diagnostic");
    // A failed start goes no further: no read request is traced, and the failure is told by the
    // box alone.
    EXPECT_THAT(Traces(), IsEmpty());
    EXPECT_THAT(CheckedRows(), IsEmpty());
}

// The name goes by position, so the values must keep this order. A third value would also be
// called "Silent", and googletest wants unique names. The options themselves cannot serve, as
// dashes are not allowed in test names.
INSTANTIATE_TEST_SUITE_P(Converter, MainWindowStartFailure,
                         ::testing::Values(StartFailure{"--no-echo",
                                                        "Bus Error or no Serial Port Converter  "},
                                           StartFailure{"--silent", "- No Module  "}),
                         [](const auto& info) { return info.index == 0 ? "NoEcho" : "Silent"; });

TEST_F(MainWindow, AReadFailingAfterAGoodStartShowsTheFlagsUnknownAndCountsTheStart) {
    StartSim(2);
    StartSim(3, {"--silent"});
    OpenWindow();
    ClickStartStop();
    ASSERT_THAT(CheckedRows(), ElementsAre(0, 7, 14));

    // On the silent port the stop fails, so the module stays in diagnostic
    // mode for the link, and the next start has nothing to send.
    Form1->ComboBox1->setFocus();
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Down);
    ASSERT_EQ(Form1->Comport1->Port(), 3);
    // The button is still down from the start on COM2, so this click is the stop, sent to the
    // silent port.
    ClickStartStop();
    EXPECT_EQ(Form1->SpeedButton1->text(), "Start GEM Diagnostic");
    dialogs_.Clear();
    catcher_->Clear();

    ClickStartStop();
    // The start reports Ok without an exchange. The Rec: line shows the request's own bytes,
    // because no answer came to replace them, and no "- Ok  " closes the read.
    EXPECT_THAT(Traces(), ElementsAre("- Ok  ", ReadRequest, "Rec: TA: 52 SA:  0 : 22 : C9 : FE "));
    EXPECT_THAT(Messages(), ElementsAre("- No Module  "));
    // Unlike a failed start, a failed read leaves the button down: diagnostic mode counts as on.
    EXPECT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");
    EXPECT_TRUE(Form1->SpeedButton1->Down());
    // The rows read from COM2 must not stay on display as if they were current.
    EXPECT_TRUE(RowsShowUnknown());
}

TEST_F(MainWindow, ThePortChoosersToolTipNamesTheDeviceOfTheChosenPort) {
    StartSim(2);
    StartSim(3);
    OpenWindow();
    // The expected path comes from the same lookup for both ports, so the test does not depend on
    // the simulator's device name.
    EXPECT_EQ(Form1->ComboBox1->toolTip().toStdString(),
              "COM2: " + platform::ComDevicePath("COM2"));
    Form1->ComboBox1->setFocus();
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Down);
    ASSERT_EQ(Form1->Comport1->Port(), 3);
    EXPECT_EQ(Form1->ComboBox1->toolTip().toStdString(),
              "COM3: " + platform::ComDevicePath("COM3"));
    EXPECT_NE(platform::ComDevicePath("COM3"), "/dev/ttyS2"); // the simulator's, not the default
}

TEST_F(MainWindow, ADoubleClickBeforeAnyReadSendsNothing) {
    GemSimProcess& sim = StartSim(2);
    OpenWindow();
    dialogs_.Clear();

    DoubleClickRow(2);
    EXPECT_THAT(Messages(), ElementsAre("Read the configuration first  "));
    EXPECT_THAT(Traces(), IsEmpty());
    // The simulator's log is checked as well as the traces, since bytes sent without a trace would
    // otherwise go unnoticed.
    EXPECT_THAT(sim.Frames("RX"), IsEmpty());
    EXPECT_THAT(CheckedRows(), IsEmpty());
}

TEST_F(MainWindow, RowsFromFortyOnHaveNoBitAndSendNothing) {
    std::string names;
    for (int i = 0; i < 45; ++i)
        names += "flag " + std::to_string(i) + "\r\n";
    WriteNamesFile(names);
    // With every bit set, each row that has one must show as checked, so the edge between rows 39
    // and 40 is visible.
    GemSimProcess& sim = StartSim(2, {"--flags", "FF FF FF FF FF"});
    OpenWindow();
    ASSERT_EQ(RowNames().size(), 45u);
    ClickStartStop();
    // The reply carries Data[3] to Data[7]: rows 0 to 39.
    std::vector<int> all;
    for (int i = 0; i < 40; ++i)
        all.push_back(i);
    EXPECT_EQ(CheckedRows(), all);

    // The start and the read are already in the log, so the count is compared instead of expecting
    // an empty log.
    const auto framesBefore = sim.Frames("RX").size();
    catcher_->Clear();
    dialogs_.Clear();
    // Row 41 would be bit 1 of flag byte 5, that is Data[8], one past the last byte of the reply.
    DoubleClickRow(41);
    // The row did become current, so the silence checked below is not due to a click that missed
    // the list.
    EXPECT_EQ(Form1->CheckListBox1->ItemIndex(), 41);
    EXPECT_THAT(Traces(), IsEmpty());
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_EQ(sim.Frames("RX").size(), framesBefore);
    EXPECT_EQ(CheckedRows(), all);
}

// The converter held by another Dorvik under another name of the device (a
// /dev/serial/by-id/ link): the described open failure, and nothing sent.
TEST_F(MainWindow, APortHeldUnderAnotherNameGivesTheOpenFailure) {
    GemSimProcess& sim = StartSim(2);
    const QString link = home_.filePath("usb-converter-if00-port0");
    ASSERT_TRUE(QFile::link(sim.PtyPath(), link));
    // Opened before the window and kept until the test ends, because the port has to be taken when
    // the window tries it.
    auto held = platform::OpenComPort(link.toStdString());
    ASSERT_NE(held, nullptr);
    // With a names file there is no box about missing names, which leaves the open failure as the
    // only message.
    WriteNamesFile("radio\r\n");
    OpenWindow();
    EXPECT_THAT(Messages(), ElementsAre("Error opening COM2: "));
    EXPECT_FALSE(Form1->Comport1->Opened());
    CloseWindow();
    EXPECT_TRUE(sim.Frames("RX").isEmpty());
}

TEST_F(MainWindow, ChoosingComport3SetsPort3AndChoosingAnOpenPortAgainChangesNothing) {
    StartSim(2);
    OpenWindow();
    ASSERT_TRUE(Form1->Comport1->Opened());
    dialogs_.Clear();
    // The signal is emitted by hand because a Down key would move on to another entry; this stands
    // for picking the current one again.
    emit Form1->ComboBox1->activated(1); // Comport 2, open: nothing happens
    EXPECT_TRUE(Form1->Comport1->Opened());
    EXPECT_TRUE(Messages().empty());

    Form1->ComboBox1->setFocus();
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(Form1->ComboBox1->currentText(), "Comport 3");
    EXPECT_EQ(Form1->Comport1->Port(), 3);
    // COM3 has no device here: the link reports the failed open once.
    EXPECT_THAT(Messages(), ElementsAre("Error opening COM3: "));

    // Chosen again after the Abort, it is tried again, once.
    emit Form1->ComboBox1->activated(2);
    // The failed open does not put the chooser's port back to 2.
    EXPECT_EQ(Form1->Comport1->Port(), 3);
    // The messages were not cleared in between, so two equal entries mean one box for each
    // attempt.
    EXPECT_THAT(Messages(), ElementsAre("Error opening COM3: ", "Error opening COM3: "));
}

} // namespace
