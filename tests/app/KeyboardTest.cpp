// The window without a mouse: F5 for the Start/Stop toggle, Return on the
// editor's buttons.
#include "AppHarness.h"

#include <QTest>
#include <QTimer>

#include <utility>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// ElementsAre compares whole trace texts, so the double space before a one-digit byte and the
// space at the end are part of what must match.
const char* const ReadRequest = "Send: TA: 52 SA:  0 : 22 : C9 : FE ";
// The last five bytes are the flags: 81 hex sets bits 0 and 7, and 40 hex in the second byte sets
// bit 6, which is row 8 + 6 = 14. That is why the cases below expect rows 0, 7 and 14.
const char* const DefaultReply = "Rec: TA: F0 SA:  0 : 62 : C9 : FE : 81 : 40 :  0 :  0 :  0 ";

class Keyboard : public AppHarness {
protected:
    // Text and source line of each record: a click and F5 run one handler.
    std::vector<std::pair<std::string, int>> Records() const {
        std::vector<std::pair<std::string, int>> out;
        for (const CaughtTrace& r : catcher_->Records())
            out.emplace_back(r.MessageText, r.LineNumber);
        return out;
    }
};

TEST_F(Keyboard, F5StartsAndStopsAsAClickDoesWhereverTheFocusIs) {
    StartSim(2);
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    // Tab reaches the toggle, a click leaves the focus where it was.
    EXPECT_EQ(Form1->SpeedButton1->focusPolicy(), Qt::TabFocus);
    EXPECT_THAT(Form1->SpeedButton1->toolTip().toStdString(), HasSubstr("(F5)"));
    EXPECT_EQ(Form1->SpeedButton1->accessibleDescription(), Form1->SpeedButton1->toolTip());

    ClickStartStop();
    // A copy taken before the stop, so it holds the records of one start alone and outlives the
    // Clear() in the loop.
    const auto clickStart = Records();
    ASSERT_THAT(Traces(), ElementsAre("- Ok  ", ReadRequest, DefaultReply, "- Ok  "));
    // Back to stopped, because each round's first F5 has to be a start.
    ClickStartStop();

    for (QWidget* focus : std::initializer_list<QWidget*>{
             Form1->ComboBox1, Form1->Button1, Form1->SpeedButton1, Form1->CheckListBox1}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        focus->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focus);
        catcher_->Clear();
        QTest::keyClick(focus, Qt::Key_F5);
        // Line numbers are compared too, so a separate F5 handler that traced the same texts would
        // still fail here.
        EXPECT_EQ(Records(), clickStart);
        EXPECT_TRUE(Form1->SpeedButton1->Down());
        EXPECT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");
        EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));

        QTest::keyClick(focus, Qt::Key_F5);
        EXPECT_FALSE(Form1->SpeedButton1->Down());
        EXPECT_EQ(Form1->SpeedButton1->text(), "Start GEM Diagnostic");
        EXPECT_EQ(QApplication::focusWidget(), focus); // the focus stays where it was
    }
    // The messages were never cleared, so this also shows that no start or stop, by click or by
    // F5, added a box.
    EXPECT_THAT(Messages(), ElementsAre("Could not load Flag names"));
}

TEST_F(Keyboard, AFailedStartByF5ShowsTheMessageOfAClick) {
    StartSim(2, {"--no-echo"});
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1)); // a window's keys reach the active window
    dialogs_.Clear();
    QTest::keyClick(Form1->ComboBox1, Qt::Key_F5);
    EXPECT_THAT(Messages(), ElementsAre("Bus Error or no Serial Port Converter  "));
    EXPECT_FALSE(Form1->SpeedButton1->Down());
}

TEST_F(Keyboard, ReturnOnAFocusedEditorButtonPressesIt) {
    OpenWindow();
    // Member pointers let the table name the buttons while Form2 itself is only looked up inside
    // the timer's callback.
    const struct {
        platform::TButton* TForm2::*button;
        bool keeps;
    } cases[] = {{&TForm2::Button2, false}, {&TForm2::Button1, true}};
    for (const auto& c : cases) {
        const auto names = RowNames();
        bool answered = false;
        // Queued before the click because the click on Button1 returns only once the editor has
        // closed; the callback runs while the editor is open and has to close it with Return.
        QTimer::singleShot(0, Form1, [&] {
            Form2->Memo1->setPlainText("first\nsecond");
            platform::TButton* button = Form2->*c.button;
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
            answered = true;
        });
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        ASSERT_TRUE(answered);
        EXPECT_FALSE(Form2->isVisible());
        // Both rounds type the same two lines. Button2 runs first and must leave the earlier names
        // in place; Button1 must then replace all the rows with the typed ones.
        if (c.keeps)
            EXPECT_THAT(RowNames(), ElementsAre("first", "second"));
        else
            EXPECT_EQ(RowNames(), names);
    }
}

} // namespace
