// What a desk user expects of the window besides its own keys: the start found
// by Tab and pressed by Space or Return, Ctrl+Q as the close box, the roles and
// names a screen reader gives the windows and fields.
#include "AppHarness.h"

#include "checklist/CheckListAccessible.h"
#include "platform/widgets/WidgetAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <QTimer>

namespace {

using ::testing::ElementsAre;

class DeskHabits : public AppHarness {};

TEST_F(DeskHabits, SpaceOrReturnOnTheFocusedStartStartsAndStopsOncePerPress) {
    StartSim(2);
    WriteNamesFile("a\r\n");
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        Form1->SpeedButton1->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), Form1->SpeedButton1);
        QTest::keyClick(Form1->SpeedButton1, key);
        EXPECT_TRUE(Form1->SpeedButton1->Down());
        EXPECT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");
        if (key == Qt::Key_Return) {
            // A held Return's repeats press nothing more.
            QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(Form1->SpeedButton1, &repeat);
            EXPECT_TRUE(Form1->SpeedButton1->Down());
        }
        QTest::keyClick(Form1->SpeedButton1, key);
        EXPECT_FALSE(Form1->SpeedButton1->Down());
        EXPECT_EQ(Form1->SpeedButton1->text(), "Start GEM Diagnostic");
    }
    // A click on it leaves the focus where it was.
    Form1->CheckListBox1->setFocus();
    ClickStartStop();
    EXPECT_EQ(QApplication::focusWidget(), Form1->CheckListBox1);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DeskHabits, CtrlQClosesTheWindowAsItsCloseBoxDoesSavingEditedNames) {
    for (bool edited : {false, true}) {
        SCOPED_TRACE(edited);
        WriteNamesFile("a\r\nb\r\n");
        OpenWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
        if (edited) {
            QTimer::singleShot(0, Form1, [] {
                Form2->Memo1->setPlainText("first\nsecond");
                Form2->Button1->click();
            });
            QTest::mouseClick(Form1->Button1, Qt::LeftButton);
            Form1->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
        }
        QTest::keyClick(Form1->CheckListBox1, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_FALSE(Form1->isVisible());
        EXPECT_EQ(ReadNamesFile(), edited ? "first\r\nsecond\r\n" : "a\r\nb\r\n");
        CloseWindow();
    }
}

// A screen reader's view, asked the way it asks: through Qt's interfaces.
TEST_F(DeskHabits, TheWindowsHaveWindowRolesTheEditorsFieldANameAndTheStartItsKey) {
    QAccessible::setActive(true);
    InstallCheckListAccessibility();
    platform::InstallWidgetAccessibility();
    WriteNamesFile("a\r\nb\r\n");
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Form1)->role(), QAccessible::Window);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Form1)->text(QAccessible::Name), "Dorvik");

    QAccessibleInterface* start = QAccessible::queryAccessibleInterface(Form1->SpeedButton1);
    ASSERT_NE(start->actionInterface(), nullptr);
    EXPECT_EQ(
        start->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
        QStringList{"F5"});

    // Tab into the list before any row was chosen: the first row, which shows
    // the focus, is the focused child, with its name and place.
    Form1->SpeedButton1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Form1->SpeedButton1, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Form1->CheckListBox1);
    ASSERT_EQ(Form1->CheckListBox1->ItemIndex(), -1);
    QAccessibleInterface* row =
        QAccessible::queryAccessibleInterface(Form1->CheckListBox1)->focusChild();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(QAccessible::Name), "a");
    EXPECT_EQ(row->text(QAccessible::Description), "1 of 2");
    EXPECT_TRUE(row->state().focused);
    EXPECT_FALSE(row->state().selected); // not highlighted: the list draws no row so

    bool seen = false;
    QTimer::singleShot(0, Form1, [&] {
        QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(Form2);
        EXPECT_EQ(editor->role(), QAccessible::Dialog); // shown modal
        EXPECT_EQ(QAccessible::queryAccessibleInterface(Form2->Memo1)->text(QAccessible::Name),
                  "Flag names, one per line");
        seen = true;
        Form2->Button2->click();
    });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    EXPECT_TRUE(seen);
    QAccessible::setActive(false);
}

} // namespace
