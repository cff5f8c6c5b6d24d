// The trace facility on Windows: records through WM_COPYDATA to a
// "TTraceForm" window of another process, the time in UTC, the map read
// beside the executable, and the release through the exit chain.
#include "platform/os/ExitChain.h"
#include "platform/trace/TraceWindow.h"
#include "tests/windows/Check.h"
#include "tests/windows/PlatformStandIns.h"
#include "tests/windows/ViewerProcess.h"
#include "tests/windows/WindowsTests.h"
#include "trace/Trace.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace wintest {

namespace {

// Each call site of Trace in the program is one of these, so a record's
// caller can be told apart from the test's own code.
[[gnu::noinline]] void traceFromHere(const std::string& text) {
    Trace(text);
    asm volatile("");
}

std::int64_t unixSeconds(const SYSTEMTIME& st) {
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return ticks / 10000000 - 11644473600LL;
}

std::int64_t milliseconds(const SYSTEMTIME& st) {
    return unixSeconds(st) * 1000 + st.wMilliseconds;
}

SYSTEMTIME fromFields(const std::uint16_t (&f)[8]) {
    SYSTEMTIME st;
    st.wYear = f[0];
    st.wMonth = f[1];
    st.wDayOfWeek = f[2];
    st.wDay = f[3];
    st.wHour = f[4];
    st.wMinute = f[5];
    st.wSecond = f[6];
    st.wMilliseconds = f[7];
    return st;
}

SYSTEMTIME platformSystemTime() {
    platform::TSystemTime t;
    platform::GetSystemTime(&t);
    SYSTEMTIME st;
    static_assert(sizeof st == sizeof t);
    std::memcpy(&st, &t, sizeof st);
    return st;
}

// The caller's address as the record gives it back, against the call site.
bool callerIsTraceFromHere(const TTraceFields& f) {
    const std::intptr_t caller = static_cast<std::intptr_t>(f.CodeOffset) + TraceState->AddrDelta;
    const std::intptr_t start = reinterpret_cast<std::intptr_t>(&traceFromHere);
    return static_cast<std::uint32_t>(caller - start) < 64;
}

// One record as the viewer got it: whole, as the sender built it, and readable.
TTraceFields checkArrivedWhole(const ViewerRecord& r, std::uintptr_t wParam) {
    CHECK_EQ(r.wParam, static_cast<std::uint64_t>(wParam));
    CHECK_EQ(r.dwData, 0u);
    CHECK_EQ(r.cbData, r.bytes.size());
    CHECK(TraceState &&
          std::memcmp(r.bytes.data(), TraceState->TraceBuffer.data(), r.bytes.size()) == 0);
    TTraceFields f;
    std::string why;
    CHECK(ReadTraceRecord(r.bytes.data(), r.bytes.size(), f, why));
    CHECK_EQ(why, "");
    CHECK_EQ(f.RecordLength, r.cbData);
    CHECK_EQ(f.Level, 1);
    CHECK(callerIsTraceFromHere(f));
    return f;
}

std::string exeWithoutMap() {
    return WithSlashes(ScratchDir()) + "no map here/DORVIK.EXE";
}

std::vector<std::string> exitOrder;

void previousExitProc() {
    exitOrder.push_back(TraceState == nullptr ? "previous, after the release" : "previous, first");
}

} // namespace

void InstallPreviousExitProc() {
    platform::SetExitProc(previousExitProc);
}

void TraceWithoutViewerSendsNothing() {
    InitTrace(exeWithoutMap());
    REQUIRE(FindWindowA(platform::TraceWindowClass, nullptr) == nullptr);
    std::memset(TraceState->TraceBuffer.data(), 0xA5, TraceBufferSize);
    traceFromHere("Send: 44 52 F0 10 96");
    bool untouched = true;
    for (int i = 0; i < TraceBufferSize; ++i)
        untouched = untouched && TraceState->TraceBuffer[i] == 0xA5;
    CHECK(untouched);
}

void TraceRecordsReachAViewerInAnotherProcess() {
    // Qt gives the executable's path with slashes; records name its file only.
    InitTrace(exeWithoutMap());
    ViewerProcess viewer;
    REQUIRE(viewer.Ready());

    SetMainFormHandle(0); // the main window is still being created
    const SYSTEMTIME before = platformSystemTime();
    traceFromHere("Send: 44 52 F0 10 96");
    const SYSTEMTIME after = platformSystemTime();
    auto records = viewer.Records();
    REQUIRE(records.size() == 1);
    TTraceFields f = checkArrivedWhole(records[0], 0);
    CHECK_EQ(f.Location, " DORVIK.EXE");
    CHECK_EQ(f.MessageText, "Send: 44 52 F0 10 96");
    CHECK_EQ(f.RecordLength, 29u + 11 + 1 + 20 + 1);
    CHECK_EQ(f.LineNumber, 0);
    const std::int64_t sent = milliseconds(fromFields(f.UtcTime));
    CHECK(milliseconds(before) <= sent && sent <= milliseconds(after));

    // The main window's handle, once registered, goes as wParam.
    HWND mainWindow = CreateWindowExA(0, "STATIC", "Dorvik", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
    REQUIRE(mainWindow != nullptr);
    SetMainFormHandle(reinterpret_cast<std::uintptr_t>(mainWindow));
    traceFromHere(""); // an empty text
    traceFromHere(std::string(300, 'x'));
    records = viewer.Records();
    REQUIRE(records.size() == 3);
    f = checkArrivedWhole(records[2], reinterpret_cast<std::uintptr_t>(mainWindow));
    CHECK_EQ(f.MessageText, std::string(255, 'x'));
    CHECK_EQ(f.RecordLength, 29u + 11 + 1 + 255 + 1);
    // The buffer now holds the last record: the empty one is read from the viewer's copy.
    TTraceFields empty;
    std::string why;
    CHECK(ReadTraceRecord(records[1].bytes.data(), records[1].bytes.size(), empty, why));
    CHECK_EQ(records[1].wParam, reinterpret_cast<std::uintptr_t>(mainWindow));
    CHECK_EQ(empty.MessageText, "");
    CHECK_EQ(empty.RecordLength, 29u + 11 + 2);
    CHECK_EQ(records[1].bytes.back(), 0);
    SetMainFormHandle(0);
    DestroyWindow(mainWindow);

    // A viewer that has gone gets nothing more, and the sender does not wait for it.
    CHECK(viewer.Close());
    traceFromHere("Rec: after the viewer closed");
    CHECK_EQ(viewer.Records().size(), 3u);
}

void TraceLabelsRecordsFromTheMapBesideASlashPath() {
    // The map beside the executable. Its marker lies 8 MB into the code, so
    // every call site of this small program has a non-negative offset and
    // falls into the one line entry.
    const std::string dir = ScratchDir() + "map.v2\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    std::FILE* map = std::fopen((dir + "DORVIK.map").c_str(), "wb");
    REQUIRE(map != nullptr);
    std::fputs("\r\n  Address         Publics by Value\r\n\r\n"
               " 0001:00000000       AllCode\r\n"
               " 0001:00800000       TextStart\r\n\r\n"
               "Line numbers for Probe(C:/SRC/Probe.cpp) segment .text\r\n\r\n"
               "     7 0001:00000000\r\n\r\n"
               "Program entry point at 0001:00000000\r\n",
               map);
    std::fclose(map);

    InitTrace(WithSlashes(dir) + "DORVIK");
    ViewerProcess viewer;
    REQUIRE(viewer.Ready());
    traceFromHere("Rec: 44 F0 52 50 D6");
    const auto records = viewer.Records();
    REQUIRE(records.size() == 1);
    const TTraceFields f = checkArrivedWhole(records[0], 0);
    const bool belowMarker = reinterpret_cast<std::intptr_t>(&traceFromHere) <
                             reinterpret_cast<std::intptr_t>(&TextStart);
    CHECK_EQ(f.Location, std::string(belowMarker ? "AllCode" : "TextStart") + " Probe.cpp");
    CHECK_EQ(f.LineNumber, 7);
    CHECK_EQ(TraceState->UnitNames[0], "DORVIK");
}

void SystemTimeIsUtcWhateverTheTimeZone() {
    // The script runs the program in a zone 5:45 ahead of UTC; the local time
    // must show it, or the check below would prove nothing.
    SYSTEMTIME utc, local;
    ::GetSystemTime(&utc);
    GetLocalTime(&local);
    const std::int64_t ahead = unixSeconds(local) - unixSeconds(utc);
    CHECK(ahead >= 345 * 60 - 2 && ahead <= 345 * 60 + 2);

    REQUIRE(ReferenceUnixTime > 0);
    const std::int64_t drift = unixSeconds(platformSystemTime()) - ReferenceUnixTime;
    CHECK(drift >= -2 && drift < 300);
}

void ExitChainReleasesTheTraceFacilityFirst() {
    REQUIRE(TraceState != nullptr);
    CHECK(platform::ExitProc() == TraceExitProc);
    platform::RunExitProcs();
    CHECK(TraceState == nullptr);
    REQUIRE(exitOrder.size() == 1);
    CHECK_EQ(exitOrder[0], "previous, after the release");
    CHECK(platform::ExitProc() == nullptr);
    traceFromHere("after exit: nothing to send with"); // returns without a buffer
}

} // namespace wintest
