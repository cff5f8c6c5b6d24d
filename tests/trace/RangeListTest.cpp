// The address tables: Find, FreeAll and the capacity rule, and the two map
// readers on small fixture maps.
#include "trace/RangeList.h"
#include "trace/Trace.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

// Run-time address of the symbol the maps list as TextStart. The delta is this address less the
// marker's offset in the map, so a marker at offset 0x100 gives Marker - 0x100.
const std::intptr_t Marker = reinterpret_cast<std::intptr_t>(&TextStart);

// Builds a table in the order given. The addresses must ascend, because Find relies on a sorted
// table.
std::unique_ptr<TRangeList> listWithAddresses(std::initializer_list<std::intptr_t> addresses) {
    auto list = std::make_unique<TRangeList>();
    for (auto a : addresses) {
        auto* e = new TRange;
        e->Address = a;
        // The list owns the entry from here on and deletes it in FreeAll or in its destructor.
        list->Add(e);
    }
    return list;
}

TEST(RangeListFind, FindsTheGreatestAddressNotAboveTheKey) {
    struct Case {
        // An initializer_list only refers to its numbers. They live as long as cases does because
        // the array is brace-initialised in place; a Case copied out of it must not outlive it.
        std::initializer_list<std::intptr_t> addresses;
        std::intptr_t key;
        int expected;
    };
    // Key 31 lies between 30 (index 3) and 40 (index 4) and gives 3. A key below the first address
    // gives 0 as well, not -1, so a result of 0 can also mean that no entry fits; the readers'
    // lists keep a sentinel there for this. With 5 stored at indices 1 to 3, the answer 2 is the
    // middle of indices 0 to 4, where a halving search looks first.
    const Case cases[] = {
        {{0}, -7, 0},
        {{0}, 0, 0},
        {{0}, 123456, 0},
        {{0, 100}, 99, 0},
        {{0, 100}, 100, 1},
        {{0, 100}, 5000, 1},
        {{0, 10, 20, 30, 40, 50}, 30, 3}, // exact hit on distinct addresses
        {{0, 10, 20, 30, 40, 50}, 31, 3},
        {{0, 10, 20, 30, 40, 50}, 9, 0},
        {{0, 10, 20, 30, 40, 50}, 49, 4},
        {{0, 10, 20, 30, 40, 50}, 50, 5},
        {{0, 10, 20, 30, 40, 50}, 1000, 5}, // beyond the last
        {{0, 10, 20, 30, 40, 50}, -1, 0},   // below the first
        {{0, 5, 5, 5, 9}, 5, 2},            // the first equal entry a probe meets
    };
    for (const Case& c : cases) {
        auto list = listWithAddresses(c.addresses);
        EXPECT_EQ(list->Find(c.key), c.expected)
            << "key " << c.key << " in a list of " << list->Count();
    }
}

TEST(RangeListFind, ComparesPointerSizedAddressesSigned) {
    const std::intptr_t high = static_cast<std::intptr_t>(0x7FFF00001000LL);
    auto list = listWithAddresses({0, high, high + 0x40});
    // One byte short of the last entry, so the entry before it still covers the key.
    EXPECT_EQ(list->Find(high + 0x3F), 1);
    EXPECT_EQ(list->Find(high + 0x40), 2);
    // Compared unsigned, -high would lie above every entry and the result would be 2; signed, it
    // lies below the 0 at the front.
    EXPECT_EQ(list->Find(-high), 0);
}

// Counts its own destruction. The list deletes it through the base class, so the count rises only
// because that destructor is virtual. The counter is held by reference and must outlive the list.
struct CountedEntry : TAddressEntry {
    explicit CountedEntry(int& deaths) : deaths_(deaths) {}
    ~CountedEntry() override { ++deaths_; }
    int& deaths_;
};

TEST(RangeListFreeAll, DestroysEachEntryOnceAndKeepsTheCapacity) {
    int deaths = 0;
    {
        TRangeList list;
        for (int i = 0; i < 7; ++i)
            list.Add(new CountedEntry(deaths));
        // Taken before FreeAll, which empties the list but must not give up the room it has grown
        // to.
        const int capacity = list.Capacity();
        list.FreeAll();
        EXPECT_EQ(deaths, 7);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(list.Capacity(), capacity);
        // Added after FreeAll and left to the list's destructor: 7 + 1 = 8 deaths. Old pointers
        // still held by the list would be deleted a second time and spoil the count.
        list.Add(new CountedEntry(deaths));
    }
    EXPECT_EQ(deaths, 8) << "the destructor frees what is left";
}

// ---- readers ----

class MapReaderTest : public ::testing::Test {
protected:
    // Each list starts with a sentinel at index 0, as Find needs an entry to fall back on. The
    // readers append after it, so the first entry from a map has index 1 and each expected count
    // includes one extra.
    void SetUp() override {
        lines.Add(new TRange);
        publics.Add(new TRange1);
    }

    // Writes the rows in binary mode so that the line ends reach the file exactly as given. The
    // name is the same for each call within a test, so a second map overwrites the first and has
    // to be read before the next is written. The stream closes on return, which puts the whole
    // text in the file before a reader opens it.
    std::string writeMap(const std::vector<std::string>& rows, const char* eol = "\r\n") {
        const std::string name = dir.filePath("prog.map").toStdString();
        std::ofstream out(name, std::ios::binary);
        for (const auto& r : rows)
            out << r << eol;
        return name;
    }

    // The order matters: the line reader finds the marker and sets AddrDelta, and the symbol
    // reader then adds that delta to its offsets.
    void readBoth(const std::string& name) {
        lines.ReadMapFile(name, UnitNames, AddrDelta);
        publics.ReadMapFile1(name, AddrDelta);
    }

    std::string publicName(int i) const { return publics.Range1(i)->SymbolName; }

    QTemporaryDir dir;
    // Index 0 is the program's own name, so the first file named by a section header gets index 1.
    std::vector<std::string> UnitNames{"prog"};
    std::intptr_t AddrDelta = 0;
    TRangeList lines;
    TRangeList publics;
};

// A map with every landmark: marker, symbols of two segments, sections with
// the header variants, four-cell lines and lines after the entry point.
const std::vector<std::string> FullMap = {
    "",
    " Start         Length     Name                   Class",
    " 0001:00000000 00001000H .text                   CODE",
    " 0001:00000077       NotAPublicYet",
    "",
    "  Address         Publics by Value",
    "",
    " 0001:00000000       Alpha",
    " 0001:00000100       TextStart",
    " 0002:00000010       DataThing",
    " 0001:0000030a       Beta",
    "",
    "Line numbers for Unit1(C:\\src\\Unit1.pas) segment .text",
    "",
    "    28 0001:00000110    29 0001:00000118    30 0001:00000120    31 0001:00000128",
    "    32 0001:00000130    33 0001:00000138",
    "",
    "Line numbers for Other(/home/u/dir/Other.cpp) segment .text",
    "    40 0001:00000200",
    "Line numbers for Unit1(D:Unit1.pas) segment .text",
    "    50 0001:00000300",
    "Line numbers for Broken(no closing parenthesis segment .text",
    "    60 0001:00000400",
    "",
    "Program entry point at 0001:00000000",
    "    99 0001:00000999",
};

TEST_F(MapReaderTest, ReadsEveryLandmarkOfAFullMap) {
    readBoth(writeMap(FullMap));

    // FullMap lists TextStart at offset 0x100.
    EXPECT_EQ(AddrDelta, Marker - 0x100);
    // Unit1.pas comes from a path with backslashes and again from one with only a drive, and both
    // lead to index 1. The header without a closing parenthesis yields an empty name, which still
    // takes an index of its own.
    EXPECT_EQ(UnitNames, (std::vector<std::string>{"prog", "Unit1.pas", "Other.cpp", ""}))
        << "a file named by two sections has one entry";

    struct Expected {
        std::intptr_t offset;
        int line;
        int unit;
    };
    const Expected expected[] = {{0x110, 28, 1}, {0x118, 29, 1}, {0x120, 30, 1},
                                 {0x128, 31, 1}, {0x130, 32, 1}, {0x138, 33, 1},
                                 {0x200, 40, 2}, {0x300, 50, 1}, {0x400, 60, 3}};
    // A wrong count stops the test here, before the loop asks for entries that do not exist.
    ASSERT_EQ(lines.Count(), 1 + static_cast<int>(std::size(expected)));
    EXPECT_EQ(lines.Range(0)->Address, 0) << "the sentinel stays first";
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TRange* r = lines.Range(static_cast<int>(i + 1));
        EXPECT_EQ(r->Address, expected[i].offset + AddrDelta) << i;
        EXPECT_EQ(r->LineNumber, expected[i].line) << i;
        EXPECT_EQ(r->UnitIndex, expected[i].unit) << i;
    }

    ASSERT_EQ(publics.Count(), 4)
        << "the symbol of segment 0002 and the one before the section are skipped";
    EXPECT_EQ(publicName(1), "Alpha");
    EXPECT_EQ(publicName(2), "TextStart");
    EXPECT_EQ(publicName(3), "Beta");
    // 0x100 + (Marker - 0x100) is the marker's own address.
    EXPECT_EQ(publics.Range1(2)->Address, Marker)
        << "the marker lines up with its own run-time address";
    EXPECT_EQ(publics.Range1(3)->Address, 0x30A + AddrDelta) << "hex digits of either case";
}

// The readers make their entries in the list's own blocks; entries added by
// hand sit beside them. Enough lines for several blocks, long symbol names.
TEST_F(MapReaderTest, AListFreedAndReadAgainHoldsTheSameEntries) {
    std::vector<std::string> map = {"  Address         Publics by Value",
                                    " 0001:00000100       TextStart"};
    // Together with TextStart this makes 301 symbols: the marker is entry 1 and symbol i is entry
    // i + 2.
    for (int i = 0; i < 300; ++i)
        map.push_back(
            " 0001:" + QString::number(0x1000 + i, 16).rightJustified(8, '0').toStdString() +
            "       a_symbol_name_longer_than_a_short_string_" + std::to_string(i));
    map.push_back("Line numbers for Unit1(Unit1.cpp) segment .text");
    for (int i = 0; i < 2000; ++i) {
        std::string row;
        for (int cell = 0; cell < 4; ++cell) {
            // Runs from 0 to 7999 over all rows. The line number is n + 1 and the offset 0x10000 +
            // 2n, so the entries ascend and each can be worked out from its index.
            const int n = i * 4 + cell;
            // A cell must be exactly 20 characters wide: 6 for the number, 6 for the blank,
            // segment and colon, 8 for the offset.
            row += QString::number(n + 1).rightJustified(6).toStdString() + " 0001:" +
                   QString::number(0x10000 + n * 2, 16).rightJustified(8, '0').toStdString();
        }
        map.push_back(row);
    }
    map.push_back("Program entry point at 0001:00000000");
    const std::string name = writeMap(map);

    // The second pass reads into lists that FreeAll has emptied, so entries overwritten or freed
    // twice would show as wrong values.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        readBoth(name);
        // Makes FreeAll meet both kinds of entry in one list: those the reader made and one
        // allocated on its own.
        lines.Add(new TRange); // by hand, after the reader's
        ASSERT_EQ(lines.Count(), 1 + 8000 + 1);
        ASSERT_EQ(publics.Count(), 1 + 301);
        // Entry 8000 is n = 7999, the last cell of the last row, since the sentinel takes index 0.
        EXPECT_EQ(lines.Range(8000)->LineNumber, 8000);
        EXPECT_EQ(lines.Range(8000)->Address, 0x10000 + 7999 * 2 + AddrDelta);
        EXPECT_EQ(publicName(301), "a_symbol_name_longer_than_a_short_string_299");
        const int capacity = lines.Capacity();
        lines.FreeAll();
        publics.FreeAll();
        EXPECT_EQ(lines.Capacity(), capacity);
        // Puts the sentinels back as SetUp does, so that the next pass finds the same start and
        // the same counts.
        lines.Add(new TRange);
        publics.Add(new TRange1);
    }
}

TEST_F(MapReaderTest, ReadsLinesEndedByLineFeedAlone) {
    readBoth(writeMap(FullMap, "\n"));
    // The sentinel and nine line entries, as with CR LF: the line end does not alter what is read.
    EXPECT_EQ(lines.Count(), 10);
    EXPECT_EQ(publics.Count(), 4);
}

TEST_F(MapReaderTest, ReadsACellOnlyWhenTheLineIsLongerThanItsLimit) {
    const std::string fourCells =
        "    28 0001:00000110    29 0001:00000118    30 0001:00000120    31 0001:00000128";
    struct Case {
        std::size_t length;
        int cells;
    };
    // Cell k needs a line of at least 20 * k characters. At 39 the second cell lacks its last
    // digit and is left out; at 40 it is read.
    const Case cases[] = {{0, 0},  {19, 0}, {20, 1}, {39, 1}, {40, 2},
                          {45, 2}, {59, 2}, {60, 3}, {79, 3}, {80, 4}};
    for (const Case& c : cases) {
        std::string row = fourCells.substr(0, std::min(c.length, fourCells.size()));
        if (c.length == 45)
            row += "     "; // blanks after cell 2 are not a cell
        // A new list for each case, so that the count less the sentinel is the number of cells in
        // this one row.
        TRangeList list;
        list.Add(new TRange);
        list.ReadMapFile(writeMap({"Publics by Value", " 0001:00000100       TextStart",
                                   "Line numbers for U(U.cpp) segment .text", row}),
                         UnitNames, AddrDelta);
        EXPECT_EQ(list.Count() - 1, c.cells) << "line of " << row.size() << " characters";
    }
}

TEST_F(MapReaderTest, ConvertsTheLineNumberFieldWithBlanksAndSign) {
    lines.ReadMapFile(
        writeMap({"Publics by Value", " 0001:00000100       TextStart", "Line numbers for U(U.cpp)",
                  "    28 0001:00000110    +7 0001:00000118    -5 0001:00000120"}),
        UnitNames, AddrDelta);
    ASSERT_EQ(lines.Count(), 4);
    // Blanks before the number are skipped and a sign is taken, so the field "    +7" gives 7.
    // Blanks after the number are an error, as the next test shows.
    EXPECT_EQ(lines.Range(1)->LineNumber, 28);
    EXPECT_EQ(lines.Range(2)->LineNumber, 7);
    EXPECT_EQ(lines.Range(3)->LineNumber, -5);
}

TEST_F(MapReaderTest, RaisesConversionErrorsAndKeepsWhatWasReadBefore) {
    struct Case {
        const char* what;
        std::vector<std::string> map;
        bool lineReader; // which reader meets the fault
    };
    const std::string head = "Line numbers for U(U.cpp) segment .text";
    // A correct entry ahead of the fault, so the test can tell whether it survives the exception.
    const std::string good = "    10 0001:00000110";
    const Case cases[] = {
        {"trailing blank in a line number",
         {"Publics by Value", " 0001:00000100       TextStart", head, good, "  28   0001:00000110"},
         true},
        {"empty line number",
         {"Publics by Value", " 0001:00000100       TextStart", head, good, "       0001:00000110"},
         true},
        {"non-digit in a line number",
         {"Publics by Value", " 0001:00000100       TextStart", head, good, "   2x8 0001:00000110"},
         true},
        {"sign without digits",
         {"Publics by Value", " 0001:00000100       TextStart", head, good, "     - 0001:00000110"},
         true},
        {"blank inside a data offset",
         {"Publics by Value", " 0001:00000100       TextStart", head, good, "    28 0001:0000 110"},
         true},
        {"non-hex marker offset", {"Publics by Value", " 0001:0000010G       TextStart"}, true},
        {"short marker line", {"Publics by Value", " 0001:       TextStart"}, true},
        {"non-hex code symbol offset",
         {"Publics by Value", " 0001:00000100       TextStart", " 0001:zz000000       Bad", head},
         false},
    };
    for (const Case& c : cases) {
        TRangeList list;
        // The sentinel has to be of the type the chosen reader works with. The cast gives both
        // branches of the conditional one common pointer type.
        list.Add(c.lineReader ? static_cast<TAddressEntry*>(new TRange) : new TRange1);
        const std::string name = writeMap(c.map);
        if (c.lineReader)
            EXPECT_THROW(list.ReadMapFile(name, UnitNames, AddrDelta), EConvertError) << c.what;
        else
            EXPECT_THROW(list.ReadMapFile1(name, AddrDelta), EConvertError) << c.what;
        // Maps of more than three rows hold one good entry before the fault: the line at 0x110, or
        // TextStart for the symbol reader. With the sentinel that makes 2. The two faulty marker
        // maps have two rows and nothing to keep.
        if (c.map.size() > 3) {
            EXPECT_EQ(list.Count(), 2) << c.what << ": what was read before stays";
        }
    }
}

TEST_F(MapReaderTest, MissingMapLeavesSentinelsAndTheDefaultDelta) {
    // An odd value to start from, to show that the reader sets the delta even when there is no map
    // to read.
    AddrDelta = 12345;
    readBoth(dir.filePath("absent.map").toStdString());
    // Without a marker the delta is worked out as if TextStart stood at offset 0x200.
    EXPECT_EQ(AddrDelta, Marker - 0x200);
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(publics.Count(), 1);
    EXPECT_EQ(UnitNames.size(), 1u);
}

TEST_F(MapReaderTest, MapWithoutPublicsHeaderAddsNothing) {
    readBoth(writeMap(
        {" 0001:00000100       TextStart", "Line numbers for U(U.cpp)", "    28 0001:00000110"}));
    // The marker row counts only after the publics header. Had it been taken, the delta would be
    // Marker - 0x100.
    EXPECT_EQ(AddrDelta, Marker - 0x200);
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(publics.Count(), 1);
}

TEST_F(MapReaderTest, MapWithoutMarkerReadsPublicsWithTheDefaultDelta) {
    readBoth(
        writeMap({"Publics by Value", " 0001:00000040       Alpha", "Line numbers for U(U.cpp)",
                  "    28 0001:00000110", "Program entry point at 0001:00000000"}));
    EXPECT_EQ(AddrDelta, Marker - 0x200);
    // The line reader looks for the marker first and passes the line section on the way, so
    // neither the record nor its file name is taken. The symbol reader opens the map anew and
    // still finds Alpha.
    EXPECT_EQ(lines.Count(), 1) << "the search for the marker reached the end of the file";
    EXPECT_EQ(UnitNames.size(), 1u);
    ASSERT_EQ(publics.Count(), 2);
    EXPECT_EQ(publics.Range1(1)->Address, 0x40 + Marker - 0x200);
}

TEST_F(MapReaderTest, MapWithoutEntryPointIsReadToTheEnd) {
    lines.ReadMapFile(
        writeMap({"Publics by Value", " 0001:00000100       TextStart", "Line numbers for U(U.cpp)",
                  "    28 0001:00000110", "", "    29 0001:00000120"}),
        UnitNames, AddrDelta);
    EXPECT_EQ(lines.Count(), 3);
}

TEST_F(MapReaderTest, LabelsRecordsRightPast65535SectionHeaders) {
    // A big program's map has a section per unit and code section: far more
    // headers than files. Past 65,535 headers a per-header index would wrap
    // round to the first header's file.
    std::vector<std::string> map = {"Publics by Value", " 0001:00000100       TextStart",
                                    "Line numbers for F(First.cpp) segment .text",
                                    "    10 0001:00000110"};
    // The first of these headers adds Other.cpp as index 2; the other 65,535 must find that name
    // again instead of adding one.
    for (int i = 0; i < 65536; ++i)
        map.push_back("Line numbers for O(/src/Other.cpp) segment .text");
    map.push_back("    20 0001:00000120");
    lines.ReadMapFile(writeMap(map), UnitNames, AddrDelta);

    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(UnitNames[lines.Range(1)->UnitIndex], "First.cpp");
    EXPECT_EQ(UnitNames[lines.Range(2)->UnitIndex], "Other.cpp");
    EXPECT_EQ(UnitNames.size(), 3u);
}

TEST_F(MapReaderTest, ReadsLinesThatCrossOrExceedTheReadBuffer) {
    // Padding lines of 0 to 6 blanks move the data lines across the 8192-byte
    // buffer's edges at every offset, and one symbol line is longer than the buffer.
    std::vector<std::string> map = {"Publics by Value", " 0001:00000100       TextStart",
                                    " 0001:00000200       " + std::string(20000, 'L'),
                                    "Line numbers for U(U.cpp)"};
    // A data row is 20 characters, one full cell. With its padding row and the two line ends a
    // step takes 24 to 30 bytes, so the rows drift against the buffer's edges.
    for (int line = 1; line <= 3000; ++line) {
        char data[32];
        std::snprintf(data, sizeof data, "%6d 0001:%08X", line, 0x1000 + line);
        map.push_back(std::string(static_cast<std::size_t>(line % 7), ' '));
        map.push_back(data);
    }
    readBoth(writeMap(map));

    ASSERT_EQ(publics.Count(), 3);
    // Only 99 of the 20,000 characters are kept, and the count of 3 above shows that the rest of
    // that line was not taken for further rows.
    EXPECT_EQ(publicName(2), std::string(99, 'L'));
    ASSERT_EQ(lines.Count(), 3001);
    for (int line = 1; line <= 3000; ++line) {
        // Asserted, so that one lost or split row ends the test instead of reporting each row
        // after it.
        ASSERT_EQ(lines.Range(line)->LineNumber, line);
        ASSERT_EQ(lines.Range(line)->Address, 0x1000 + line + AddrDelta) << line;
    }
}

TEST_F(MapReaderTest, CutsSymbolNamesAt99Characters) {
    const std::string longName(150, 'x');
    publics.ReadMapFile1(writeMap({"Publics by Value", " 0001:00000040       " + longName,
                                   " 0001:00000050       ab"}),
                         AddrDelta);
    ASSERT_EQ(publics.Count(), 3);
    EXPECT_EQ(publicName(1), std::string(99, 'x'));
    // The short name after the long one must hold nothing left over from it.
    EXPECT_EQ(publicName(2), "ab");
}

TEST_F(MapReaderTest, CapacityGrowsBy50WhenFewerThan10AreFree) {
    // After the sentinel the list holds 1 of 4. The first data line fills one
    // more and leaves 2 free, so the rule raises the capacity to 54; blank
    // lines after it see 52 free and change nothing.
    lines.ReadMapFile(writeMap({"Publics by Value", " 0001:00000100       TextStart",
                                "Line numbers for U(U.cpp)", "    28 0001:00000110", "", "", ""}),
                      UnitNames, AddrDelta);
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Capacity(), 54);

    std::vector<std::string> many = {"Publics by Value"};
    // The first symbol raises the capacity from 4 to 54, as above. With 41 entries 13 places are
    // free; only the 45th entry would leave 9 and bring the next raise.
    for (int i = 0; i < 40; ++i)
        many.push_back(" 0001:00000100       S" + std::to_string(i));
    publics.ReadMapFile1(writeMap(many), AddrDelta);
    EXPECT_EQ(publics.Count(), 41);
    EXPECT_EQ(publics.Capacity(), 54) << "capacity minus count stayed at 10 or more throughout";
}

TEST(MapFileName, ReplacesTheExtensionOfTheFileNameOnly) {
    // Only a dot after the last slash, backslash or drive colon starts an extension. The dot in
    // a.b belongs to a folder, so .map is appended there, and prog.v1.exe loses just its last
    // part.
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/dorvik/bin/dorvik", "/opt/dorvik/bin/dorvik.map"},
        {"/home/a.b/bin/dorvik", "/home/a.b/bin/dorvik.map"},
        {"C:\\Tools\\Dorvik.exe", "C:\\Tools\\Dorvik.map"},
        {"C:\\x.y\\Dorvik", "C:\\x.y\\Dorvik.map"},
        {"D:prog.v1.exe", "D:prog.v1.map"},
    };
    for (const auto& [exe, map] : cases)
        EXPECT_EQ(MapFileNameFor(exe), map) << exe;
}

} // namespace
