// The path rules with the native Windows rules: the names file beside the
// executable, the executable's file name in records, the map's name, and
// where Windows itself puts a file under such a name.
#include "app/FlagNamesFile.h"
#include "tests/common/WindowsPathCases.h"
#include "tests/windows/Check.h"
#include "tests/windows/WindowsTests.h"
#include "trace/MapText.h"

#include <windows.h>

#include <cstdio>

namespace wintest {

namespace {

bool writeFile(const std::string& path, const char* text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fputs(text, f) >= 0;
    return std::fclose(f) == 0 && ok;
}

std::string readFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "<missing>";
    std::string text;
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

} // namespace

void NamesFileAndMapNameRules() {
    CHECK(platform::NativePathStyle() == TPathStyle::Windows);
    for (const auto& c : windowspaths::NamesFileCases)
        CHECK_EQ_FOR(FlagNamesPath(c.exe), std::string(c.namesFile), c.exe);
    for (const auto& c : windowspaths::MapNameCases) {
        CHECK_EQ_FOR(maptext::FileNamePart(c.exe), std::string(c.fileName), c.exe);
        CHECK_EQ_FOR(maptext::MapFileNameFor(c.exe), std::string(c.mapName), c.exe);
    }
    for (const auto& c : windowspaths::UnitNameCases)
        CHECK_EQ_FOR(maptext::UnitFileName(c.header), std::string(c.unitFile), c.header);
}

void NamesFileLandsBesideTheExecutable() {
    // A program in a directory, its path given with slashes as Qt gives it.
    const std::string dir = ScratchDir() + "Flag Tool\\";
    REQUIRE(CreateDirectoryA(dir.c_str(), nullptr));
    const std::string inDir = FlagNamesPath(WithSlashes(dir) + "DORVIK.EXE");
    REQUIRE(writeFile(inDir, "radio is present\r\n"));
    CHECK_EQ(readFile(dir + "gem.dat"), "radio is present\r\n");
    DeleteFileA((dir + "gem.dat").c_str());

    // A program in the root of drive C, with either separator: the doubled
    // separator after the colon names the file in that root.
    for (const char* exe : {"C:\\DORVIK.EXE", "C:/DORVIK.EXE"}) {
        DeleteFileA("C:\\gem.dat");
        const std::string inRoot = FlagNamesPath(exe);
        REQUIRE(writeFile(inRoot, "heated windshield available\r\n"));
        CHECK_EQ_FOR(readFile("C:\\gem.dat"), "heated windshield available\r\n", exe);
        DeleteFileA("C:\\gem.dat");
    }
}

} // namespace wintest
