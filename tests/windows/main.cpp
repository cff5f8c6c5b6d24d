// The Windows test program: the Qt-free parts that have Windows code, built
// with mingw-w64 and run under wine by scripts/test-windows.sh.
//   windows_tests.exe --unix-time <seconds since 1970, UTC>
//                     [--image-base <hex>] [--only <case name>]
//   windows_tests.exe --viewer <records file> <ready event>   (its own viewer)
#include "tests/windows/Check.h"
#include "tests/windows/ViewerProcess.h"
#include "tests/windows/WindowsTests.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace wintest {

// Both values stay 0 unless main finds their option, and main sets them before the first case
// runs.
std::int64_t ReferenceUnixTime = 0;
std::uintptr_t ExpectedImageBase = 0;

// Built once, on the first call. GetTempPathA returns a path that ends in a backslash, and the
// result ends in one too, so callers can append a file name directly.
std::string ScratchDir() {
    static const std::string dir = [] {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        return std::string(temp) + "dorvik-windows-tests\\";
    }();
    return dir;
}

std::string WithSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

} // namespace wintest

namespace {

// Takes a path that ends in a backslash, since "*" and the names found are appended to it as they
// are. Contents go first because RemoveDirectoryA removes only an empty directory. A directory
// that does not exist is no error: the search fails and the last call does nothing.
void removeTree(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // Following "." would recurse without end, and ".." would climb out and delete the
            // parent's contents.
            if (name == "." || name == "..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(dir + name + "\\");
            else
                DeleteFileA((dir + name).c_str());
        } while (FindNextFileA(search, &found));
        // An open search can keep the directory in use, so it is closed before the directory is
        // removed.
        FindClose(search);
    }
    RemoveDirectoryA(dir.c_str());
}

struct Case {
    const char* name;
    void (*run)();
};

// Cases run in this order. The name is both the heading printed and the key --only compares, in
// full and with case.
const Case cases[] = {
    {"trace without a viewer sends nothing", wintest::TraceWithoutViewerSendsNothing},
    {"trace records reach a viewer in another process",
     wintest::TraceRecordsReachAViewerInAnotherProcess},
    {"trace labels records from the map beside a slash path",
     wintest::TraceLabelsRecordsFromTheMapBesideASlashPath},
    {"trace labels every call site from the program's own map",
     wintest::TraceLabelsEveryCallSiteFromTheProgramsOwnMap},
    {"system time is UTC whatever the time zone", wintest::SystemTimeIsUtcWhateverTheTimeZone},
    {"names file and map name rules", wintest::NamesFileAndMapNameRules},
    {"names file lands beside the executable", wintest::NamesFileLandsBesideTheExecutable},
    {"installed tool keeps its files in application data",
     wintest::InstalledToolKeepsItsFilesInApplicationData},
    {"driver queue counts the bytes waiting on COM1",
     wintest::DriverQueueCountsTheBytesWaitingOnCom1},
    {"the COM port exchanges a frame on COM1", wintest::ComPortExchangesAFrameOnCom1},
    {"the viewer window takes records, one viewer at a time",
     wintest::ViewerWindowTakesRecordsOneViewerAtATime},
    {"exit chain releases the trace facility first",
     wintest::ExitChainReleasesTheTraceFacilityFirst},
};

} // namespace

int main(int argc, char** argv) {
    // Answered before the scratch directory is cleared, so a viewer process started while a case
    // runs does not wipe it.
    if (argc == 4 && std::strcmp(argv[1], "--viewer") == 0)
        return wintest::RunViewer(argv[2], argv[3]);
    std::string only;
    // Options are read as name and value pairs: a last name without a value is ignored, and an
    // unknown name is skipped with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--unix-time") == 0)
            wintest::ReferenceUnixTime = std::strtoll(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--image-base") == 0)
            wintest::ExpectedImageBase = std::strtoull(argv[i + 1], nullptr, 16);
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
    }

    removeTree(wintest::ScratchDir());
    CreateDirectoryA(wintest::ScratchDir().c_str(), nullptr);
    wintest::InstallPreviousExitProc();

    int failedCases = 0;
    std::size_t ran = 0;
    for (const Case& c : cases) {
        if (!only.empty() && only != c.name)
            continue;
        ++ran;
        const int failuresBefore = wincheck::Failures();
        std::printf("%s\n", c.name);
        // Flushed so that the name is already out if the case brings the process down.
        std::fflush(stdout);
        try {
            c.run();
        } catch (const wincheck::CaseAborted&) {
        } catch (const std::exception& e) {
            // Recorded as a failed check, so the case counts as failed and the next ones still
            // run.
            wincheck::Record(false, "no exception", __FILE__, __LINE__, e.what());
        }
        // Failures() is a running total: going from 2 to 5 means three failed checks but one
        // failed case.
        if (wincheck::Failures() != failuresBefore)
            ++failedCases;
    }
    removeTree(wintest::ScratchDir());
    std::printf("windows_tests: %zu cases, %d checks, %d failed checks, %d failed cases\n", ran,
                wincheck::Checks(), wincheck::Failures(), failedCases);
    // An --only name that matches no case ends in 1, not in an empty success.
    return failedCases == 0 && ran > 0 ? 0 : 1;
}
