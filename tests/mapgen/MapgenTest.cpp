// The map the build wrote beside the probe program, and mapgen's ordering
// rules on small tables.
#include "tests/mapgen/ObjdumpReading.h"
#include "tools/mapgen/LinkMap.h"
#include "trace/MapText.h"

#include <gmock/gmock.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Splits a file into lines without their endings. allCrlf becomes false for an empty or unreadable
// file, for a bare LF and for a last line with no ending: "a\r\nb\n" gives a and b, with allCrlf
// false.
std::vector<std::string> crlfLines(const std::string& path, bool& allCrlf) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::vector<std::string> lines;
    allCrlf = !all.empty();
    std::size_t from = 0;
    while (from < all.size()) {
        const std::size_t nl = all.find('\n', from);
        // The test for nl == from comes before all[nl - 1] is read, so a file that starts with LF
        // does not index before its first character.
        if (nl == std::string::npos || nl == from || all[nl - 1] != '\r')
            allCrlf = false;
        const std::size_t end = nl == std::string::npos ? all.size() : nl;
        lines.push_back(
            all.substr(from, (end > from && all[end - 1] == '\r') ? end - from - 1 : end - from));
        // When no LF was found, end is the file's size, so this step goes past it and ends the
        // loop.
        from = end + 1;
    }
    return lines;
}

TEST(MapgenOutput, ProbeMapHasFixedColumnsAscendingOffsetsAndEndsWithTheEntryPoint) {
    bool allCrlf = false;
    const auto lines = crlfLines(std::string(TRACE_PROBE_PATH) + ".map", allCrlf);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(allCrlf) << "every line ends in CR LF";
    EXPECT_EQ(lines.back().rfind("Program entry point at 0001:", 0), 0u) << lines.back();

    // The walk keeps track of which part of the map it is in: a heading switches the part, and
    // each later row is checked by that part's column rules.
    enum { Head, Publics, Lines } part = Head;
    // Starting at -1 lets a first row at offset 0 pass both the "not less" and the "greater" test.
    long long lastPublic = -1, lastLine = -1;
    int markers = 0, sections = 0, cells = 0;
    for (const std::string& l : lines) {
        if (l.find("Publics by Value") != std::string::npos) {
            part = Publics;
            continue;
        }
        if (l.rfind("Line numbers for ", 0) == 0) {
            part = Lines;
            ++sections;
            EXPECT_NE(l.find('('), std::string::npos);
            EXPECT_NE(l.find(')'), std::string::npos);
            continue;
        }
        if (l.empty() || l.rfind("Program entry point", 0) == 0 || part == Head)
            continue;
        if (part == Publics) {
            // A row is " 0001:" (6 characters), 8 hex digits, 7 spaces and the name from index 21.
            // So 22 is the shortest row with a name, and 21 + 99 = 120 the longest.
            ASSERT_GE(l.size(), 22u) << l;
            EXPECT_EQ(l.substr(0, 6), " 0001:") << l;
            EXPECT_EQ(l.substr(14, 7), "       ") << l;
            EXPECT_LE(l.size(), 120u) << l;
            const long long offset = std::stoll(l.substr(6, 8), nullptr, 16);
            // Equal offsets are allowed here because several names may share an address. Line rows
            // below must strictly ascend.
            EXPECT_GE(offset, lastPublic) << l;
            lastPublic = offset;
            if (l.substr(21) == "TextStart")
                ++markers;
        } else {
            // Each cell takes 20 characters: 6 for the line number, 6 for " 0001:" and 8 for the
            // offset. A row holds at most four cells, hence 80.
            ASSERT_EQ(l.size() % 20, 0u) << l;
            ASSERT_LE(l.size(), 80u) << l;
            for (std::size_t c = 0; c < l.size(); c += 20) {
                EXPECT_EQ(l.substr(c + 6, 6), " 0001:") << l;
                const long long offset = std::stoll(l.substr(c + 12, 8), nullptr, 16);
                EXPECT_GT(offset, lastLine)
                    << "one row per address, ascending across sections: " << l;
                lastLine = offset;
                ++cells;
            }
        }
    }
    EXPECT_EQ(markers, 1);
    EXPECT_GT(sections, 1);
    EXPECT_GT(cells, 20);
}

TEST(MapgenOutput, ProbeMapAgreesWithObjdumpsReadingOfTheProbe) {
    // The MinGW objdump serves for the probe as well, so the test is skipped where the build did
    // not find it.
    const std::string objdump = MINGW_OBJDUMP;
    if (objdump.empty() || objdump.find("NOTFOUND") != std::string::npos)
        GTEST_SKIP() << "x86_64-w64-mingw32-objdump was not found when the build was configured: "
                        "install g++-mingw-w64-x86-64-posix (scripts/install-deps.sh)";
    const auto fromObjdump = objdumpreading::FromObjdump(objdump, TRACE_PROBE_PATH);
    const auto fromMap = objdumpreading::FromMap(std::string(TRACE_PROBE_PATH) + ".map");
    EXPECT_THAT(objdumpreading::Differences(fromObjdump, fromMap), ::testing::IsEmpty());
    EXPECT_GT(fromMap.lines.size(), 100u);
}

TEST(MapgenOrdering, LastRowOfTheLineTableOwnsAnAddress) {
    std::vector<mapgen::LineEntry> rows = {
        {0x30, 7, "b.cpp"}, {0x10, 1, "a.cpp"}, {0x10, 2, "a.cpp"},
        {0x20, 0, "a.cpp"}, {0x08, 9, "c.cpp"}, {0x10, 3, "h.h"},
    };
    mapgen::NormaliseLines(rows);
    ASSERT_EQ(rows.size(), 3u) << "line 0 dropped, three rows at 0x10 become one";
    EXPECT_EQ(rows[0].offset, 0x08u);
    EXPECT_EQ(rows[1].offset, 0x10u);
    EXPECT_EQ(rows[1].line, 3);
    EXPECT_EQ(rows[1].file, "h.h");
    EXPECT_EQ(rows[2].offset, 0x30u);
}

// Names at one offset are ordered by name, so a precedes b at 0x40. Only the second b, equal in
// both offset and name, is removed.
TEST(MapgenOrdering, PublicsAscendAndExactDuplicatesGo) {
    std::vector<mapgen::PublicSymbol> publics = {
        {0x40, "b"}, {0x10, "z"}, {0x40, "a"}, {0x40, "b"}};
    mapgen::SortPublics(publics);
    ASSERT_EQ(publics.size(), 3u);
    EXPECT_EQ(publics[0].name, "z");
    EXPECT_EQ(publics[1].name, "a");
    EXPECT_EQ(publics[2].name, "b");
}

TEST(MapgenOutput, WritesTheLayoutTheReaderExpects) {
    mapgen::LinkMap map;
    map.codeSize = 0x100;
    map.publics = {{0x0, "TextStart"}, {0x20, "Foo(int)"}};
    // Two rows of one file must share a printed row, and a change of file must start a new
    // section. The number 123456 fills all six digits of its column, leaving no space before it.
    map.lines = {{0x20, 5, "/src/dir/Unit1.cpp"},
                 {0x24, 6, "/src/dir/Unit1.cpp"},
                 {0x28, 123456, "/src/x.h"}};
    map.hasEntryPoint = true;
    map.entryPoint = 0x40;
    std::ostringstream out;
    mapgen::WriteLinkMap(out, map);
    const std::string text = out.str();
    EXPECT_NE(text.find("\r\n 0001:00000000       TextStart\r\n 0001:00000020       Foo(int)\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("Line numbers for Unit1(/src/dir/Unit1.cpp) segment .text\r\n\r\n"
                        "     5 0001:00000020     6 0001:00000024\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find("Line numbers for x(/src/x.h) segment .text\r\n\r\n123456 0001:00000028\r\n"),
        std::string::npos);
    // The last 40 characters are the previous line's CR LF (2), the entry point text (36) and its
    // own CR LF (2), so nothing may follow the entry point.
    EXPECT_EQ(text.substr(text.size() - 40), "\r\nProgram entry point at 0001:00000040\r\n");
}

// Writes each path with WriteLinkMap and reads the heading back with maptext::UnitFileName, so
// writer and reader are checked against each other. A heading has the form name(path), so
// parentheses in a folder or in the file name itself, as in a(b.cpp, must not be taken for the
// pair around the path.
TEST(MapgenOutput, SectionHeadersGiveTheReaderTheFileNameWhateverParenthesesThePathHolds) {
    const std::pair<std::string, std::string> cases[] = {
        {"/src/dir/Unit1.cpp", "Unit1.cpp"},
        {"/home/u/Project (copy)/Unit1.cpp", "Unit1.cpp"},
        {"/home/u/(old) src/Unit2.cpp", "Unit2.cpp"},
        {"/src/draft(2/Unit3.cpp", "Unit3.cpp"},
        {"/src/a(b.cpp", "a(b.cpp"},
    };
    for (const auto& [path, expected] : cases) {
        mapgen::LinkMap map;
        map.lines = {{0x10, 5, path}};
        std::ostringstream out;
        mapgen::WriteLinkMap(out, map);
        const std::string text = out.str();
        const std::size_t at = text.find("Line numbers for ");
        ASSERT_NE(at, std::string::npos) << path;
        // The heading is passed without its CR LF, as FromMap does after removing the line ending.
        const std::string header = text.substr(at, text.find("\r\n", at) - at);
        EXPECT_EQ(maptext::UnitFileName(header), expected) << header;
    }
}

} // namespace
