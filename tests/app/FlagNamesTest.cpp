// The flag names: gem.dat at start and close, and the editor behind "Edit...".
#include "AppHarness.h"

#include "app/FlagNamesFile.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

class FlagNames : public AppHarness {
protected:
    // Runs "Edit..." with the dialog answered by `answer` once it is shown.
    void Edit(const std::function<void()>& answer) {
        bool answered = false;
        QTimer::singleShot(0, Form1, [&] {
            EXPECT_TRUE(Form2->isVisible());
            answer();
            answered = true;
        });
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        EXPECT_TRUE(answered);
        EXPECT_FALSE(Form2->isVisible());
    }
    static std::string lines(int count) {
        std::string text;
        for (int i = 1; i <= count; ++i)
            text += "name " + std::to_string(i) + "\r\n";
        return text;
    }
};

TEST_F(FlagNames, LinesOfTheFileBecomeEnabledUncheckedRows) {
    struct Case {
        std::string bytes;
        std::vector<std::string> rows;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}}, // LF alone
        {"a\r\nb", {"a", "b"}}, // last line without a line end
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"", {}}, // an empty file: no rows
    };
    for (const Case& c : cases) {
        WriteNamesFile(c.bytes);
        OpenWindow();
        EXPECT_EQ(RowNames(), c.rows) << c.bytes;
        EXPECT_THAT(Messages(), Not(Contains("Could not load Flag names")));
        for (int i = 0; i < static_cast<int>(c.rows.size()); ++i) {
            EXPECT_TRUE(Form1->CheckListBox1->ItemEnabled(i));
            EXPECT_EQ(Form1->CheckListBox1->State(i), csUnchecked);
        }
        CloseWindow();
        EXPECT_EQ(ReadNamesFile(), c.bytes) << c.bytes; // not edited: not rewritten
        dialogs_.Clear();
    }
}

TEST_F(FlagNames, ThirtyLinesInTheFileGiveThirtyRows) {
    WriteNamesFile(lines(30));
    OpenWindow();
    EXPECT_EQ(RowNames().size(), 30u);
    EXPECT_EQ(RowNames().back(), "name 30");
}

TEST_F(FlagNames, ThirtyLinesConfirmedInTheEditorGiveTwentyFour) {
    WriteNamesFile(lines(3));
    OpenWindow();
    Edit([&] {
        platform::TStringList shown;
        Form2->Memo1->GetLines(shown);
        EXPECT_EQ(shown.Text(), lines(3)); // the editor opens with the rows' names
        Form2->Memo1->setPlainText(QString::fromStdString(lines(30)));
        QTest::mouseClick(Form2->Button1, Qt::LeftButton); // "Ok"
    });
    ASSERT_EQ(RowNames().size(), 24u);
    EXPECT_EQ(RowNames().front(), "name 1");
    EXPECT_EQ(RowNames().back(), "name 24");
    EXPECT_TRUE(Form1->CheckListBox1->ItemEnabled(23));
}

TEST_F(FlagNames, OkWithoutAnEditKeepsEveryRowEmptyOnesIncluded) {
    // The memo shows n names as n lines; an empty last name must not vanish
    // as if it were only the end of the text.
    const std::vector<std::vector<std::string>> cases = {
        {"a", ""}, {""}, {"", ""}, {"a", "", "b"}, {"a", "b"}};
    for (const auto& rows : cases) {
        std::string bytes;
        for (const std::string& row : rows)
            bytes += row + "\r\n";
        WriteNamesFile(bytes);
        OpenWindow();
        ASSERT_EQ(RowNames(), rows) << bytes;
        Edit([] { QTest::mouseClick(Form2->Button1, Qt::LeftButton); });
        EXPECT_EQ(RowNames(), rows) << bytes;
        CloseWindow();
    }
}

TEST_F(FlagNames, CancelAndEscapeKeepNamesAndStates) {
    StartSim(2);
    OpenWindow();
    ClickStartStop();
    const auto names = RowNames();
    ASSERT_THAT(CheckedRows(), ElementsAre(0, 7, 14));

    Edit([] {
        EXPECT_EQ(Form2->focusWidget(), Form2->Memo1); // ready for typing
        QTest::keyClick(Form2->Memo1, Qt::Key_Tab);
        EXPECT_EQ(Form2->focusWidget(), Form2->Button1); // then "Ok", then "Cancel"
        QTest::keyClick(Form2->Button1, Qt::Key_Tab);
        EXPECT_EQ(Form2->focusWidget(), Form2->Button2);
        Form2->Memo1->setPlainText("edited");
        QTest::mouseClick(Form2->Button2, Qt::LeftButton); // "Cancel"
    });
    EXPECT_EQ(RowNames(), names);
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));

    Edit([] {
        platform::TStringList shown;
        Form2->Memo1->GetLines(shown);
        EXPECT_EQ(shown.Count(), 16); // the names again, not the discarded edit
        EXPECT_EQ(shown.Strings(0), "radio is present");
        EXPECT_EQ(Form2->focusWidget(), Form2->Memo1); // not the button that ended it

        Form2->Memo1->setPlainText("edited");
        QTest::keyClick(Form2->Memo1, Qt::Key_Escape);
    });
    EXPECT_EQ(RowNames(), names);

    Edit([] {
        Form2->Memo1->setPlainText("edited");
        Form2->close(); // the close box
    });
    EXPECT_EQ(RowNames(), names);
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
}

// Rows written back are not the bytes that were read (a NUL ends the text, a
// "|" makes a packed item, line ends become CR LF): a file nobody edited in
// this run stays as it was, byte for byte, and a link stays a link.
TEST_F(FlagNames, ANamesFileOpenedAndClosedWithoutAnEditStaysByteForByte) {
    static constexpr char withNul[] = "radio is pres\0ent\r\nlow fuel warning\r\n";
    const std::string utf16 =
        std::string("\xFF\xFE", 2) + std::string("r\0a\0d\0i\0o\0\r\0\n\0", 14);
    const struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a NUL", std::string(withNul, sizeof withNul - 1)},
        {"UTF-16 with BOM", utf16},
        {"a bar in a name", "radio | present\r\nlow fuel\r\n"},
        {"LF line ends", "radio is present\nlow fuel\n"},
        {"no last line end", "radio is present\r\nlow fuel"},
    };
    for (const Case& c : cases) {
        WriteNamesFile(c.bytes);
        OpenWindow();
        Edit([] { QTest::mouseClick(Form2->Button1, Qt::LeftButton); }); // "Ok", no edit
        CloseWindow();
        EXPECT_EQ(ReadNamesFile(), c.bytes) << c.name;
        dialogs_.Clear();
    }

    // gem.dat a link to a file elsewhere: neither the link nor its file is touched.
    const QString target = home_.filePath("elsewhere.dat");
    QFile::remove(QString::fromStdString(NamesFilePath()));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("radio\nfuel\n");
    }
    ASSERT_TRUE(QFile::link(target, QString::fromStdString(NamesFilePath())));
    OpenWindow();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"radio", "fuel"}));
    CloseWindow();
    EXPECT_EQ(QFileInfo(QString::fromStdString(NamesFilePath())).symLinkTarget(), target);
    EXPECT_EQ(ReadNamesFile(), "radio\nfuel\n");
}

TEST_F(FlagNames, NamesChangedInTheEditorAreSavedThroughALink) {
    const QString target = home_.filePath("elsewhere.dat");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("radio\nfuel\n");
    }
    ASSERT_TRUE(QFile::link(target, QString::fromStdString(NamesFilePath())));
    OpenWindow();
    Edit([] { // "Ok" with the same text: nothing changed, nothing to save
        QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    });
    Edit([] {
        Form2->Memo1->setPlainText("radio\nfuel\nheated screen");
        QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    });
    CloseWindow();
    EXPECT_EQ(QFileInfo(QString::fromStdString(NamesFilePath())).symLinkTarget(), target);
    EXPECT_EQ(ReadNamesFile(), "radio\r\nfuel\r\nheated screen\r\n");
}

// A named pipe (without a writer) or another special file as gem.dat: the
// window opens at once with the layout's names and "Could not load Flag
// names", and closing leaves the thing as it is.
TEST_F(FlagNames, ASpecialFileAsGemDatIsAFileThatCannotBeLoaded) {
    for (const SpecialFile& kind : SpecialFiles()) {
        const std::string path = NamesFilePath();
        ASSERT_TRUE(MakeSpecialFile(kind, path)) << kind.name;
        OpenWindow();
        EXPECT_THAT(Messages(), Contains("Could not load Flag names")) << kind.name;
        EXPECT_EQ(RowNames().size(), 16u) << kind.name;
        CloseWindow();
        EXPECT_THAT(Messages(), Not(Contains("Could not save Flag names"))) << kind.name;
        EXPECT_TRUE(IsStillSpecial(kind, path)) << kind.name;
        dialogs_.Clear();
        QDir().rmdir(QString::fromStdString(path));
        QFile::remove(QString::fromStdString(path));
    }
}

// An installed tool: <prefix>/bin/dorvik and the names the package brings in
// <prefix>/share/dorvik/gem.dat. Its first start shows those names, with no
// box, and the user's gem.dat is a copy of them; a build folder, with no such
// file, keeps the box.
TEST_F(FlagNames, TheFirstStartOfAnInstalledToolTakesTheInstalledNames) {
    ScopedEnv xdg("XDG_CONFIG_HOME", home_.filePath("config").toStdString());
    const QString prefix = home_.filePath("usr");
    ASSERT_TRUE(QDir().mkpath(prefix + "/bin") && QDir().mkpath(prefix + "/share/dorvik"));
    const std::string installed = "radio is present\r\nlow fuel warning available\r\n";
    QFile names(prefix + "/share/dorvik/gem.dat");
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    names.write(installed.data(), static_cast<qint64>(installed.size()));
    names.close();
    exeName_ = (prefix + "/bin/dorvik").toStdString();

    OpenWindow();
    EXPECT_THAT(Messages(), Not(Contains("Could not load Flag names")));
    EXPECT_EQ(RowNames(),
              (std::vector<std::string>{"radio is present", "low fuel warning available"}));
    CloseWindow();
    QFile copy(QString::fromStdString(FlagNamesFileName(exeName_)));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << FlagNamesFileName(exeName_);
    EXPECT_EQ(copy.readAll().toStdString(), installed);
    copy.close();

    // The user's own names stay theirs on the next start.
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("mine\r\n");
    copy.close();
    EXPECT_FALSE(CopyInstalledFlagNames(exeName_));
    OpenWindow();
    EXPECT_EQ(RowNames(), std::vector<std::string>{"mine"});
    CloseWindow();
    EXPECT_TRUE(QDir(prefix + "/bin").isEmpty()); // nothing beside the installed program
}

TEST_F(FlagNames, ABuildFolderWithoutANamesFileStillSaysSo) {
    EXPECT_FALSE(CopyInstalledFlagNames(exeName_));
    OpenWindow();
    EXPECT_THAT(Messages(), Contains("Could not load Flag names"));
    EXPECT_EQ(RowNames().size(), 16u);
    CloseWindow();
}

TEST_F(FlagNames, ASaveThatFailsIsReported) {
    exeName_ = home_.filePath("gone/dorvik").toStdString();
    OpenWindow();
    EXPECT_THAT(Messages(), Contains("Could not load Flag names"));
    EXPECT_EQ(RowNames().size(), 16u);
    dialogs_.Clear();
    CloseWindow();
    EXPECT_THAT(Messages(), ElementsAre("Could not save Flag names"));
}

} // namespace
