// The port chooser after a failed port: choosing a port always tries to open
// it once, and a start on a closed link tries the chosen port first.
#include "AppHarness.h"

#include <QAbstractItemView>
#include <QTest>

namespace {

using ::testing::ElementsAre;

class PortRecovery : public AppHarness {};

TEST_F(PortRecovery, AfterAFailedPortAndAbortChoosingAWorkingOneLetsF5ReadTheFlags) {
    StartSim(2);
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    ASSERT_TRUE(Form1->Comport1->Opened());
    dialogs_.Clear();

    // Down on the chooser: Comport 3 has no device; the recorder answers Abort.
    Form1->ComboBox1->setFocus();
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(Form1->Comport1->Port(), 3);
    EXPECT_FALSE(Form1->Comport1->Opened());
    EXPECT_THAT(Messages(), ElementsAre("Error opening COM3: "));

    // Choosing Comport 3 again tries once more, once.
    dialogs_.Clear();
    Form1->ComboBox1->setCurrentIndex(1);
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Down);
    EXPECT_THAT(Messages(), ElementsAre("Error opening COM3: "));

    // Up: Comport 2, the converter, opens; F5 reads the flags.
    dialogs_.Clear();
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Up);
    EXPECT_EQ(Form1->Comport1->Port(), 2);
    EXPECT_TRUE(Form1->Comport1->Opened());
    QTest::keyClick(Form1->ComboBox1, Qt::Key_F5);
    EXPECT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PortRecovery, F5OnAClosedLinkOpensTheChosenPortFirst) {
    OpenWindow(); // COM2 has no device yet: the start's open fails, Abort
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    ASSERT_FALSE(Form1->Comport1->Opened());
    StartSim(2); // the converter is plugged in
    dialogs_.Clear();
    QTest::keyClick(Form1->CheckListBox1, Qt::Key_F5);
    EXPECT_TRUE(Form1->Comport1->Opened());
    EXPECT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    EXPECT_TRUE(Messages().empty());

    // A start whose open fails again: one box for the open, one for the start.
    QTest::keyClick(Form1->CheckListBox1, Qt::Key_F5); // stop
    sims_.clear();
    Form1->Comport1->ClosePort();
    dialogs_.Clear();
    QTest::keyClick(Form1->CheckListBox1, Qt::Key_F5);
    EXPECT_THAT(Messages(), ElementsAre("Error opening COM2: ",
                                        "Bus Error or no Serial Port Converter  "));
    EXPECT_FALSE(Form1->SpeedButton1->Down());
}

TEST_F(PortRecovery, ArrowingThroughTheOpenListTriesNothingUntilAChoiceIsMade) {
    StartSim(2);
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    dialogs_.Clear();
    Form1->ComboBox1->setFocus();
    Form1->ComboBox1->showPopup();
    QWidget* popup = Form1->ComboBox1->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup->window()));
    QTest::keyClick(popup, Qt::Key_Down); // Comport 3
    QTest::keyClick(popup, Qt::Key_Down); // Comport 4
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Form1->Comport1->Port(), 2);
    QTest::keyClick(popup, Qt::Key_Up); // Comport 3
    QTest::keyClick(popup, Qt::Key_Up); // Comport 2
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Form1->Comport1->Port(), 2);
    EXPECT_TRUE(Form1->Comport1->Opened());
}

} // namespace
