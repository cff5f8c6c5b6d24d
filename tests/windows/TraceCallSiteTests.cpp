// Records sent from call sites in two source files reach a "TTraceForm"
// window of another process labelled from the map that the build wrote
// beside this program: the routine, the source file and the line of each call.
#include "tests/windows/CallSites.h"
#include "tests/windows/Check.h"
#include "tests/windows/ViewerProcess.h"
#include "tests/windows/WindowsTests.h"
#include "trace/Trace.h"

#include <windows.h>

#include <cstdio>
#include <set>

namespace wintest {

namespace {

callsites::Link link;

struct CallSite {
    const char* what;
    void (*run)();
    std::size_t records;
};

const CallSite callSites[] = {
    {"two lines of one routine", [] { callsites::StartDiagnostic(2); }, 2},
    {"a member routine", [] { link.Poll(); }, 1},
    {"a routine and the file-local one it calls", [] { callsites::CheckFrame(true); }, 2},
    {"a call in a loop", [] { callsites::KeepAlive(3); }, 3},
    {"a routine of the second file", [] { callsites::ReadFlags(); }, 1},
    {"the call as the last statement", [] { callsites::WriteFlag(4, true); }, 2},
    {"a template instance", [] { callsites::Report<int>(7); }, 1},
};

} // namespace

void TraceLabelsEveryCallSiteFromTheProgramsOwnMap() {
    InitTrace(); // this program: its map is read from beside it
    REQUIRE(TraceState->LineList.Count() > 1);
    REQUIRE(TraceState->PublicList.Count() > 1);
    ViewerProcess viewer;
    REQUIRE(viewer.Ready());

    std::size_t expected = 0;
    for (const CallSite& site : callSites) {
        site.run();
        expected += site.records;
    }
    const auto records = viewer.Records();
    REQUIRE(records.size() == expected);

    std::size_t right = 0;
    std::set<std::string> routines, files;
    for (const ViewerRecord& r : records) {
        TTraceFields f;
        std::string why;
        CHECK(ReadTraceRecord(r.bytes.data(), r.bytes.size(), f, why));
        // "<routine>|<file>|<line>", as the call site knew itself.
        const std::size_t bar1 = f.MessageText.find('|');
        const std::size_t bar2 = f.MessageText.rfind('|');
        REQUIRE(bar1 != std::string::npos && bar2 > bar1);
        const std::string routine = f.MessageText.substr(0, bar1);
        const std::string file = f.MessageText.substr(bar1 + 1, bar2 - bar1 - 1);
        const int line = std::stoi(f.MessageText.substr(bar2 + 1));
        const bool labelled = CHECK_EQ_FOR(f.Location, routine + " " + file, f.MessageText) &
                              CHECK_EQ_FOR(f.LineNumber, line, f.MessageText);
        right += labelled ? 1 : 0;
        routines.insert(routine);
        files.insert(file);
    }
    CHECK_EQ(right, expected);
    CHECK(routines.size() >= 5);
    CHECK_EQ(files.size(), 2u);

    const auto loadedAt = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    std::printf("  %zu of %zu records labelled right (%zu routines, %zu files), image at 0x%llx\n",
                right, expected, routines.size(), files.size(),
                static_cast<unsigned long long>(loadedAt));
    if (ExpectedImageBase != 0)
        CHECK_EQ(loadedAt, ExpectedImageBase);
}

} // namespace wintest
