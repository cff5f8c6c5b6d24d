/*
 * Pins down how a string list splits text into lines, goes to a file and back, moves entries
 * together with their object pointers and reports changes. The contents are compared as a whole
 * through one helper, so a wrong count shows as well as a wrong string. After a failing load or
 * move the list is looked at again and must be as it was.
 */
#include "platform/forms/StringList.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> Lines(const platform::TStringList& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i)
        out.push_back(l.Strings(i));
    return out;
}

TEST(StringListText, LineEndsAndTheEndOfText) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // CR, LF and CR LF each end one line, so CR CR LF after a gives one empty line before b. A
    // final line end opens no further line: a lone LF is one empty line, empty text is none. The
    // first NUL ends the text, so only a and b remain of those seven characters.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\n", {""}},
        {"", {}},
        {std::string("a\nb\0c\nd", 7), {"a", "b"}},
        {"\xe4\xf6\xfc\r\n", {"\xe4\xf6\xfc"}},
    };
    for (const Case& c : cases) {
        platform::TStringList l;
        // Has to vanish even when the new text is empty, since setting the text replaces the list.
        l.Add("old");
        l.SetText(c.text);
        EXPECT_EQ(Lines(l), c.lines) << testing::PrintToString(c.text);
    }
}

TEST(StringListText, FilesRoundTripWithCrLfAndMissingFilesOrDirectoriesThrowLeavingTheList) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("names.dat").toStdString();
    platform::TStringList l;
    l.Add("one");
    l.Add("");
    l.Add("three");
    l.SaveToFile(path);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\n\r\nthree\r\n");

    platform::TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(Lines(back), Lines(l));
    // Both failures follow a good load, so a list cleared before the file is opened would show
    // here.
    for (const QString& unreadable : {dir.filePath("missing.dat"), dir.path()}) {
        EXPECT_THROW(back.LoadFromFile(unreadable.toStdString()), platform::EFileError)
            << unreadable.toStdString();
        EXPECT_EQ(back.Count(), 3);
    }
    EXPECT_THROW(l.SaveToFile(dir.filePath("no/such/dir/x.dat").toStdString()),
                 platform::EFileError);
}

TEST(StringList, GenericOperationsKeepObjectsAndSearchWithoutCase) {
    platform::TStringList l;
    int a = 0, b = 0;
    l.AddObject("Alpha", &a);
    l.AddObject("beta", &b);
    l.Add("gamma");
    // The target counts after the removal: Alpha leaves index 0 and comes back as the last of
    // three.
    l.Move(0, 2);
    EXPECT_EQ(Lines(l), (std::vector<std::string>{"beta", "gamma", "Alpha"}));
    EXPECT_EQ(l.Objects(2), &a);
    l.Exchange(0, 2);
    EXPECT_EQ(l.Objects(0), &a);
    EXPECT_EQ(l.IndexOf("ALPHA"), 0);
    EXPECT_EQ(l.IndexOf("delta"), -1);
    l.Sort();
    EXPECT_EQ(Lines(l), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(l.Objects(1), &b);

    platform::TStringList copy;
    copy.Add("x");
    // Replaces x and takes over the object pointers, not copies of what they point to.
    copy.Assign(l);
    EXPECT_EQ(Lines(copy), Lines(l));
    EXPECT_EQ(copy.Objects(0), &a);
    EXPECT_THROW(l.Delete(3), platform::EStringListError);
    EXPECT_THROW(l.Insert(4, "x"), platform::EStringListError);
    EXPECT_THROW(l.Strings(-1), platform::EStringListError);
}

TEST(StringList, MoveWithAnIndexOutsideTheListThrowsAndLosesNothing) {
    // In the first two pairs only the target is bad: a move that took the entry out before testing
    // the target would lose a and its object.
    for (std::pair<int, int> move : {std::pair{0, 3}, std::pair{0, -1}, std::pair{3, 0},
                                     std::pair{-1, 1}}) {
        platform::TStringList l;
        int object = 0;
        l.AddObject("a", &object);
        l.Add("b");
        l.Add("c");
        EXPECT_THROW(l.Move(move.first, move.second), platform::EStringListError)
            << move.first << " to " << move.second;
        EXPECT_EQ(Lines(l), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(l.Objects(0), &object);
    }
}

TEST(StringList, UpdateBracketHoldsChangeNoticesBack) {
    platform::TStringList l;
    std::string log;
    l.OnChanging = [&](platform::TPersistent*) { log += '<'; };
    l.OnChange = [&](platform::TPersistent*) { log += '>'; };
    l.Add("a");
    l.BeginUpdate();
    l.Add("b");
    l.BeginUpdate();
    l.Delete(0);
    l.EndUpdate();
    l.EndUpdate();
    l.SetText("x\ny\nz");
    // One pair for the first Add, one for the outer bracket with its two changes, one for SetText
    // with all three lines.
    EXPECT_EQ(log, "<><><>");
}

} // namespace
