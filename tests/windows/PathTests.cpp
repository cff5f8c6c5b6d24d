// The path rules with the native Windows rules: the names file beside the
// executable, the executable's file name in records, the map's name, and
// where Windows itself puts a file under such a name.
#include "app/FlagNamesFile.h"
#include "tests/common/WindowsPathCases.h"
#include "tests/windows/Check.h"
#include "tests/windows/WindowsTests.h"
#include "trace/MapText.h"

#include <windows.h>
#include <shlobj.h>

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

// A folder the installer made (its Uninstall.exe beside the program) keeps
// gem.dat and the history in %APPDATA%\Dorvik, whoever may write where; an
// earlier version's gem.dat beside the program is taken over there, and the
// installer's first-start names fill a folder that has none. The same folder
// without Uninstall.exe (the ZIP unpacked) keeps them beside the program.
void InstalledToolKeepsItsFilesInApplicationData() {
    char appData[MAX_PATH] = {};
    REQUIRE(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) == S_OK);
    const std::string user = std::string(appData) + "\\Dorvik\\";
    DeleteFileA((user + "gem.dat").c_str());
    DeleteFileA((user + "gem-history.log").c_str());
    RemoveDirectoryA(user.c_str());

    const std::string dir = ScratchDir() + "Installed\\";
    REQUIRE(CreateDirectoryA(dir.c_str(), nullptr));
    REQUIRE(CreateDirectoryA((dir + "first-start").c_str(), nullptr));
    REQUIRE(writeFile(dir + "first-start\\gem.dat", "radio is present\r\n"));
    const std::string exe = WithSlashes(dir) + "dorvik.exe";
    CHECK_EQ(FlagNamesFileName(exe), FlagNamesPath(exe)); // the ZIP's rule
    CHECK(!CopyInstalledFlagNames(exe));

    REQUIRE(writeFile(dir + "Uninstall.exe", "MZ"));
    CHECK_EQ(FlagNamesFileName(exe), user + "gem.dat");
    CHECK_EQ(ToolFileName("gem-history.log", exe), user + "gem-history.log");
    CHECK(CopyInstalledFlagNames(exe));
    CHECK_EQ(readFile(user + "gem.dat"), "radio is present\r\n");
    CHECK(!CopyInstalledFlagNames(exe)); // the user's own file stays
    DeleteFileA((user + "gem.dat").c_str());

    // An earlier version's files beside the installed program are copied over,
    // and stay where they were.
    REQUIRE(writeFile(dir + "gem.dat", "low fuel warning available\r\n"));
    REQUIRE(writeFile(dir + "gem-history.log", "an earlier history\n"));
    CHECK_EQ(FlagNamesFileName(exe), user + "gem.dat");
    CHECK_EQ(readFile(user + "gem.dat"), "low fuel warning available\r\n");
    CHECK_EQ(readFile(user + "gem-history.log"), "an earlier history\n");
    CHECK_EQ(readFile(dir + "gem.dat"), "low fuel warning available\r\n");
    DeleteFileA((user + "gem.dat").c_str());
    DeleteFileA((user + "gem-history.log").c_str());
    RemoveDirectoryA(user.c_str());
}

} // namespace wintest
