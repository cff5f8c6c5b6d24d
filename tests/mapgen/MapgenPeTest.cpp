// mapgen on Windows executables that the cross compiler made for these
// tests (tests/mapgen/pefixture): the map agrees with objdump's reading of the
// same file, does not depend on the image base, labels addresses through the
// trace facility's own reader, and what mapgen cannot map ends with a
// message, exit status 1 and no map.
#include "tests/mapgen/ObjdumpReading.h"
#include "tools/mapgen/LinkMap.h"
#include "tools/mapgen/PeImage.h"
#include "trace/RangeList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A tool counts as missing when its configured path is empty or holds NOTFOUND, the mark CMake's
// find commands leave in a variable when the search fails.
bool found(const char* tool) {
    const std::string path = tool;
    return !path.empty() && path.find("NOTFOUND") == std::string::npos;
}

// The cross compiler is one of the project's dependencies
// (scripts/install-deps.sh); a machine without it cannot make the fixtures.
#define REQUIRE_PE_FIXTURES()                                                                      \
    if (!found(MINGW_CXX) || !found(MINGW_OBJDUMP))                                                \
    GTEST_SKIP() << "x86_64-w64-mingw32-g++ or x86_64-w64-mingw32-objdump was not found when the " \
                    "build was configured: install g++-mingw-w64-x86-64-posix "                    \
                    "(scripts/install-deps.sh) and configure again"

std::string fixture(const char* name) {
    return std::string(PE_FIXTURE_DIR) + "/" + name;
}

// Binary mode keeps the CR LF pairs as they are in the file. A file that cannot be opened reads as
// an empty string with no error, so a caller that compares two files must also check that they are
// not empty.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the
// bytes are on file before a program is started on them. A failed write goes unreported here.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Calls mapgen's reader and writer in this process, without the command line tool, and returns the
// map's name so that the call can be nested in another. The explicit close makes the whole text
// readable by then.
std::string writeMap(const std::string& exe, const std::string& mapFile) {
    std::ofstream out(mapFile, std::ios::binary | std::ios::trunc);
    mapgen::WriteLinkMap(out, mapgen::ReadLinkMap(exe));
    out.close();
    return mapFile;
}

// A command line of the words given, each quoted for the shell.
std::string commandLine(std::initializer_list<std::string> words) {
    // The words a and b c become 'a' 'b c', so spaces in a path survive the shell. Single quotes
    // inside a word are not escaped, so a word must not hold one.
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line.push_back(' ');
        line.push_back('\'');
        line.append(word);
        line.push_back('\'');
    }
    return line;
}

// Gives the first public with exactly this name, or null. The pointer leads into map.publics, so
// it lasts only while that map lives and its vector is unchanged.
const mapgen::PublicSymbol* publicNamed(const mapgen::LinkMap& map, const std::string& name) {
    const auto it = std::find_if(map.publics.begin(), map.publics.end(),
                                 [&](const mapgen::PublicSymbol& p) { return p.name == name; });
    return it == map.publics.end() ? nullptr : &*it;
}

// Must stay longer than 99 characters and match the fixture's routine as demangled: the test looks
// for its first 99 characters among the publics.
const std::string LongName = "fixture::a_routine_whose_name_is_long_enough_to_be_cut_in_the_map_at_"
                             "ninety_nine_characters_whatever_follows(int)";

TEST(MapgenPe, MapOfAMinGWExecutableAgreesWithObjdumpsReading) {
    REQUIRE_PE_FIXTURES();
    QTemporaryDir dir;
    // DWARF 5 numbers a line table's files from 0, DWARF 4 from 1.
    for (const char* name : {"fixture.exe", "fixture-dwarf4.exe"}) {
        // Both rounds write to the same fixture.map, which writeMap truncates first, so nothing of
        // the first executable's map is left in the second's.
        const std::string exe = fixture(name);
        const std::string mapFile = writeMap(exe, dir.filePath("fixture.map").toStdString());
        const auto fromObjdump = objdumpreading::FromObjdump(MINGW_OBJDUMP, exe);
        const auto fromMap = objdumpreading::FromMap(mapFile);
        EXPECT_THAT(objdumpreading::Differences(fromObjdump, fromMap), IsEmpty()) << name;
        // Two empty readings would also agree, so the comparison above means something only if
        // there are rows.
        EXPECT_GT(fromMap.lines.size(), 100u) << "the run time's own line tables are there too";
        for (const char* file : {"FixtureMain.cpp", "FixtureUnit.cpp"})
            EXPECT_TRUE(std::any_of(fromMap.lines.begin(), fromMap.lines.end(),
                                    [&](const objdumpreading::Line& l) { return l.file == file; }))
                << name << ": " << file;
    }
    const std::string exe = fixture("fixture.exe");

    // What the fixture holds, named as the trace shows it.
    const mapgen::LinkMap map = mapgen::ReadLinkMap(exe);
    for (const char* name : {"TextStart", "main", "fixture::Widget::Turn(int)",
                             "(anonymous namespace)::fileLocal(int)"})
        EXPECT_NE(publicNamed(map, name), nullptr) << name;
    // With a name of 99 characters or fewer, substr would return it whole and the next check would
    // pass without any cutting.
    ASSERT_GT(LongName.size(), 99u);
    EXPECT_NE(publicNamed(map, LongName.substr(0, 99)), nullptr);
    for (const mapgen::PublicSymbol& p : map.publics)
        EXPECT_EQ(p.name.find("TextStartLater"), std::string::npos) << "a landmark in a name";
    ASSERT_TRUE(map.hasEntryPoint);
    const mapgen::PublicSymbol* entry = publicNamed(map, "mainCRTStartup");
    ASSERT_NE(entry, nullptr);
    // The entry point and the publics count from the same origin, so the start routine's offset
    // must equal the entry point exactly.
    EXPECT_EQ(map.entryPoint, entry->offset);
}

TEST(MapgenPe, LongSectionNamesComeFromTheStringTable) {
    REQUIRE_PE_FIXTURES();
    const mapgen::pe::Image image = mapgen::pe::ReadImage(fixture("fixture.exe"));
    std::vector<std::string> names;
    for (const auto& s : image.sections)
        names.push_back(s.name);
    // More than 8 characters: the section table holds "/4" and the like.
    EXPECT_THAT(names,
                ::testing::IsSupersetOf({".text", ".debug_info", ".debug_line", ".debug_abbrev"}));
    // A name still starting with a slash would be a string table reference that was not resolved.
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const std::string& n) { return n.empty() || n[0] == '/'; }));
}

TEST(MapgenPe, TheSameProgramAtAnotherImageBaseGivesTheSameMap) {
    REQUIRE_PE_FIXTURES();
    QTemporaryDir dir;
    const std::string a = fixture("fixture.exe"), b = fixture("fixture-rebased.exe");
    // The comparison of the two maps proves something only if the bases really differ.
    EXPECT_NE(mapgen::pe::ReadImage(a).imageBase, mapgen::pe::ReadImage(b).imageBase);
    EXPECT_EQ(mapgen::pe::ReadImage(b).imageBase, 0x10000000u);
    const std::string mapA = readFile(writeMap(a, dir.filePath("a.map").toStdString()));
    const std::string mapB = readFile(writeMap(b, dir.filePath("b.map").toStdString()));
    // readFile gives an empty string on failure, and two empty strings would pass the equality
    // check.
    EXPECT_FALSE(mapA.empty());
    EXPECT_EQ(mapA, mapB);
    const auto fromObjdump = objdumpreading::FromObjdump(MINGW_OBJDUMP, b);
    EXPECT_THAT(objdumpreading::Differences(
                    fromObjdump, objdumpreading::FromMap(dir.filePath("b.map").toStdString())),
                IsEmpty());
}

TEST(MapgenPe, TheTraceFacilityLabelsAddressesFromTheMap) {
    REQUIRE_PE_FIXTURES();
    QTemporaryDir dir;
    const std::string mapFile =
        writeMap(fixture("fixture.exe"), dir.filePath("fixture.map").toStdString());
    const mapgen::LinkMap map = mapgen::ReadLinkMap(fixture("fixture.exe"));

    // The unit list starts with one name and each range list with one blank range, all in place
    // before the readers run. That range is why the counts below are the map's row count plus 1.
    std::vector<std::string> units{"fixture.exe"};
    TRangeList lines, publics;
    lines.Add(new TRange);
    publics.Add(new TRange1);
    std::intptr_t addrDelta = 0;
    lines.ReadMapFile(mapFile, units, addrDelta);
    publics.ReadMapFile1(mapFile, addrDelta);
    EXPECT_EQ(lines.Count(), static_cast<int>(map.lines.size()) + 1);
    EXPECT_EQ(publics.Count(), static_cast<int>(map.publics.size()) + 1);

    // An address a few bytes into a routine: that routine, and its own unit.
    const mapgen::PublicSymbol* turn = publicNamed(map, "fixture::Widget::Turn(int)");
    ASSERT_NE(turn, nullptr);
    // The sum uses addrDelta as it stands after both reads, so the test holds whether or not a
    // reader changes it. The extra 2 bytes make the lookup find the range that contains the
    // address, not just one that starts there.
    const std::intptr_t address = addrDelta + turn->offset + 2;
    EXPECT_EQ(publics.Range1(publics.Find(address))->SymbolName, "fixture::Widget::Turn(int)");
    const TRange* line = lines.Range(lines.Find(address));
    EXPECT_EQ(units.at(line->UnitIndex), "FixtureUnit.cpp");
    // These bounds are lines of FixtureUnit.cpp, so moving Turn within that source means changing
    // them as well.
    EXPECT_GE(line->LineNumber, 5);
    EXPECT_LE(line->LineNumber, 10);
}

// One bad input and the text its run must print. The message is matched as a substring, so it can
// leave out the parts that vary, such as paths.
struct Refusal {
    const char* what;
    std::string input;   // made in the temporary folder by the case
    const char* message; // in mapgen's standard error
};

TEST(MapgenCli, WhatItCannotMapEndsWithAMessageExitStatus1AndNoMap) {
    REQUIRE_PE_FIXTURES();
    QTemporaryDir dir;
    auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };

    const std::string pe = readFile(fixture("fixture.exe"));
    // The file must be longer than the cut made below, or cut.exe would be a complete copy.
    ASSERT_GT(pe.size(), 4096u);
    writeFile(path("text.exe"), "not a program\r\n");
    // A bare 64-byte DOS header: the MZ signature is there, but the field at 0x3C that would give
    // the PE header's offset stays 0.
    std::string dos(64, '\0');
    dos[0] = 'M';
    dos[1] = 'Z';
    writeFile(path("dos.exe"), dos);
    writeFile(path("cut.exe"), pe.substr(0, 4096)); // headers whole, symbols gone
    std::string pe32 = pe;
    // Takes the low two bytes of the little-endian PE header offset at 0x3C: bytes 80 00 give
    // 0x80. Without the casts to an unsigned byte, a char of 0x80 or more could be negative and
    // its sign bits would spoil the result.
    const std::uint32_t peAt =
        static_cast<std::uint8_t>(pe[0x3C]) | static_cast<std::uint8_t>(pe[0x3D]) << 8;
    // The optional header follows the 4-byte signature and the 20-byte COFF header, hence 24. With
    // the PE header at 0x80, the magic is at 0x98, low byte first.
    pe32[peAt + 24] = 0x0B; // the optional header's magic: 0x10B
    pe32[peAt + 25] = 0x01;
    writeFile(path("pe32.exe"), pe32);
    // Stripping only the debugging data leaves the ordinary symbols in place, so this input lacks
    // line information but still has names.
    const std::string strippedElf = path("stripped-elf");
    ASSERT_EQ(std::system(
                  commandLine({"objcopy", "--strip-debug", TRACE_PROBE_PATH, strippedElf}).c_str()),
              0);

    const Refusal cases[] = {
        {"PE without debugging information", fixture("fixture-nodebug.exe"),
         "has no line information (build it with -g): no map written"},
        {"ELF without debugging information", strippedElf,
         "has no line information (build it with -g): no map written"},
        {"a text file", path("text.exe"), "not an executable this tool reads"},
        {"a DOS program", path("dos.exe"), "not an executable this tool reads"},
        {"a 32-bit Windows executable", path("pe32.exe"),
         "not an executable this tool reads (a 32-bit Windows executable"},
        {"a cut PE file", path("cut.exe"),
         "damaged Windows executable: the symbol table lies past the end of the file"},
        {"a missing file", path("missing.exe"), "cannot open"},
    };
    // All cases share out.map and err.txt. The shell truncates err.txt on each run, while a map
    // wrongly left by one case would make the later ones fail too.
    for (const Refusal& c : cases) {
        const std::string map = path("out.map");
        const std::string err = path("err.txt");
        const int status = std::system(
            (commandLine({MAPGEN_PATH, c.input, map}) + " 2>" + commandLine({err})).c_str());
        // std::system returns a wait status, not an exit code, and WEXITSTATUS has a meaning only
        // after a normal exit.
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.what;
        EXPECT_THAT(readFile(err), HasSubstr(c.message)) << c.what;
        EXPECT_FALSE(fs::exists(map)) << c.what;
        // A refused input must not leave a partial file under the temporary name either.
        EXPECT_FALSE(fs::exists(map + ".tmp")) << c.what;
    }
}

TEST(MapgenCli, WritesTheMapBesideTheExeUnderTheExecutablesNameWithMap) {
    REQUIRE_PE_FIXTURES();
    QTemporaryDir dir;
    // The space in the name checks that the path is handled as one word. With no map argument, the
    // tool has to derive the output name itself, replacing .exe and not adding to it.
    const std::string exe = dir.filePath("Dorvik Tool.exe").toStdString();
    fs::copy_file(fixture("fixture.exe"), exe);
    ASSERT_EQ(std::system(commandLine({MAPGEN_PATH, exe}).c_str()), 0);
    const std::string map = readFile(dir.filePath("Dorvik Tool.map").toStdString());
    EXPECT_THAT(map, HasSubstr("       TextStart\r\n"));
    EXPECT_THAT(map, HasSubstr("Program entry point at 0001:"));
    EXPECT_FALSE(fs::exists(exe + ".map"));
}

} // namespace
