// The names editor loses nothing: an Ok without an edit changes nothing, an
// edit keeps the rows' states (bit i stays row i), and lines the edit would
// drop are named in a question first.
#include "AppHarness.h"

#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class NamesEditor : public AppHarness {
protected:
    // "Edit..." with each showing of the editor answered by the next of answers.
    void Edit(std::vector<std::function<void()>> answers) {
        size_t shown = 0;
        std::function<void()> next;
        next = [&] {
            QTimer::singleShot(0, Form1, [&] {
                ASSERT_TRUE(Form2->isVisible());
                ASSERT_LT(shown, answers.size());
                const size_t i = shown++;
                if (i + 1 < answers.size())
                    next(); // the editor shows again after this answer
                answers[i]();
            });
        };
        next();
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        EXPECT_EQ(shown, answers.size());
        EXPECT_FALSE(Form2->isVisible());
    }
    static void Ok() { QTest::mouseClick(Form2->Button1, Qt::LeftButton); }
    static std::string Lines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "flag " + std::to_string(i) + "\r\n";
        return text;
    }
    struct Row {
        std::string text;
        TCheckState state;
        bool enabled;
        int tag;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        const TCheckListStrings& items = Form1->CheckListBox1->Items();
        for (int i = 0; i < items.Count(); ++i)
            rows.push_back({items.Strings(i), items.State(i), items.ItemEnabled(i), items.ItemTag(i)});
        return rows;
    }
};

TEST_F(NamesEditor, OkWithoutAnEditKeepsFortyRowsTheirStatesAndTheFile) {
    const std::string file = Lines(40);
    WriteNamesFile(file);
    StartSim(2, {"--flags", "81 40 A5 3C 07"});
    OpenWindow();
    ClickStartStop();
    Form1->CheckListBox1->Items().SetItemTag(3, 7);
    Form1->CheckListBox1->Items().SetItemEnabled(5, false);
    const auto before = Rows();
    ASSERT_EQ(before.size(), 40u);
    ASSERT_EQ(before[0].state, csChecked);
    ASSERT_EQ(before[39].state, csUnchecked);
    ASSERT_EQ(before[32].state, csChecked); // 07 in the fifth byte

    Edit({Ok});
    EXPECT_EQ(Rows(), before);
    CloseWindow();
    EXPECT_EQ(ReadNamesFile(), file); // not rewritten
}

TEST_F(NamesEditor, AnEditOfOneNameSavesItAndKeepsTheOtherRowsAndEveryState) {
    WriteNamesFile(Lines(40));
    StartSim(2, {"--flags", "81 40 A5 3C 07"});
    OpenWindow();
    ClickStartStop();
    auto expected = Rows();
    expected[7].text = "GEM configured";
    Edit({[] {
        QString text = Form2->Memo1->toPlainText();
        text.replace(QStringLiteral("flag 7\n"), QStringLiteral("GEM configured\n"));
        Form2->Memo1->setPlainText(text);
        Ok();
    }});
    EXPECT_EQ(Rows(), expected);
    EXPECT_TRUE(Messages().empty());
    CloseWindow();
    std::string saved = Lines(40);
    saved.replace(saved.find("flag 7\r\n"), 8, "GEM configured\r\n");
    EXPECT_EQ(ReadNamesFile(), saved);
}

TEST_F(NamesEditor, NewRowsShowTheirBitsAndLayoutRowsKeepTheirGrey) {
    StartSim(2, {"--flags", "81 40 A5 3C 00"}); // no gem.dat: the 16 layout rows, grey
    OpenWindow();
    ClickStartStop();
    ASSERT_FALSE(Form1->CheckListBox1->ItemEnabled(0));
    Edit({[] {
        Form2->Memo1->setPlainText(Form2->Memo1->toPlainText() + "\nrow 16\nrow 17\nrow 18");
        Ok();
    }});
    ASSERT_EQ(Rows().size(), 19u);
    EXPECT_FALSE(Form1->CheckListBox1->ItemEnabled(0)); // stays grey
    EXPECT_TRUE(Form1->CheckListBox1->ItemEnabled(16));
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14, 16, 18)); // A5: bits 0, 2, 5, 7
}

// Rows taken over while the flags are not known show them unknown too; the
// next read gives every row its own look back: layout rows grey, new ones not.
TEST_F(NamesEditor, RowsAddedWhileTheFlagsAreUnknownShowThemUnknownUntilTheNextRead) {
    GemSimProcess& sim = StartSim(2, {"--flags", "81 40 A5 3C 00"}); // no gem.dat: layout rows
    OpenWindow();
    ClickStartStop();
    sim.Stop(); // the converter pulled out
    QTRY_VERIFY_WITH_TIMEOUT(RowsShowUnknown(), 5000);
    Edit({[] {
        Form2->Memo1->setPlainText(Form2->Memo1->toPlainText() + "\nrow 16\nrow 17");
        Ok();
    }});
    ASSERT_EQ(Rows().size(), 18u);
    EXPECT_TRUE(RowsShowUnknown());

    StartSim(2, {"--flags", "81 40 A5 3C 00"}); // plugged back
    ClickStartStop();
    EXPECT_FALSE(RowsShowUnknown());
    EXPECT_FALSE(Form1->CheckListBox1->ItemEnabled(0)); // grey as the layout has it
    EXPECT_TRUE(Form1->CheckListBox1->ItemEnabled(16));
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14, 16));
}

TEST_F(NamesEditor, TypedLinesBeyondTwentyFourAreNamedBeforeTheyAreDropped) {
    WriteNamesFile(Lines(3));
    OpenWindow();
    const std::string typed = Lines(30);
    // Cancel in the question returns to the editor with the text as typed;
    // Ok there drops the named lines.
    dialogs_.QueueOkCancelAnswer(platform::TModalResult::mrCancel);
    dialogs_.QueueOkCancelAnswer(platform::TModalResult::mrOk);
    Edit({[&] {
              Form2->Memo1->setPlainText(QString::fromStdString(typed));
              Ok();
          },
          [&] {
              platform::TStringList shown;
              Form2->Memo1->GetLines(shown);
              EXPECT_EQ(shown.Count(), 30);
              Ok();
          }});
    ASSERT_EQ(dialogs_.Entries().size(), 3u); // the load's box, then two questions
    const std::string question = dialogs_.Entries()[1].text;
    EXPECT_EQ(dialogs_.Entries()[1].kind, DialogRecorder::Kind::OkCancel);
    EXPECT_THAT(question, HasSubstr("Lines 25 to 30"));
    EXPECT_THAT(question, HasSubstr("25: flag 24"));
    EXPECT_THAT(question, HasSubstr("30: flag 29"));
    ASSERT_EQ(RowNames().size(), 24u);
    EXPECT_EQ(RowNames().back(), "flag 23");
}

} // namespace
