#include "trace/Trace.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ExitChain.h"
#include "platform/LittleEndian.h"
#include "platform/TraceWindow.h"
#include "trace/MapText.h"

#include <cstring>
#include <exception>
#include <memory>

TRangeList* LineList = nullptr;
TRangeList* PublicList = nullptr;
std::uint8_t* TraceBuffer = nullptr;

namespace {

platform::TExitProc OldExitProc = nullptr;
bool exitProcInstalled = false;

// Cleared after release, unlike the bare release: a later Trace finds no
// buffer and returns instead of writing into freed memory.
void releaseState() {
    delete[] TraceBuffer;
    delete LineList;
    delete PublicList;
    delete UnitNames;
    TraceBuffer = nullptr;
    LineList = nullptr;
    PublicList = nullptr;
    UnitNames = nullptr;
}

// x86 and x86-64 near call: opcode and 32-bit displacement.
constexpr std::intptr_t CallInstructionLength = 5;

// Places at most 255 characters of text, stopping before a NUL, and a NUL
// after them; returns the number of characters placed.
std::size_t placeText(std::uint8_t* at, const char* text, std::size_t length) {
    std::size_t n = 0;
    while (n < length && n < TTraceRecord::MaxTextLength && text[n] != '\0')
        ++n;
    std::memcpy(at, text, n);
    at[n] = 0;
    return n;
}

} // namespace

void InitTrace() {
    InitTrace(platform::ExeName());
}

void InitTrace(const std::string& exeName) {
    // A second set-up (tests start the program more than once) replaces the
    // tables; the exit procedure is in the chain once only.
    releaseState();
    UnitNames = new std::vector<std::string>;
    UnitNames->push_back(std::string(maptext::FileNamePart(exeName).substr(0, 255)));

    LineList = new TRangeList;
    PublicList = new TRangeList;
    LineList->Add(new TRange);
    PublicList->Add(new TRange1);

    // The buffer and the exit procedure are set up whatever the map holds,
    // so that a broken map still leaves a working facility behind.
    TraceBuffer = new std::uint8_t[TraceBufferSize];
    if (!exitProcInstalled) {
        OldExitProc = platform::ExitProc();
        platform::SetExitProc(TraceExitProc);
        exitProcInstalled = true;
    }

    // The public symbols are read even when the line reader failed; the
    // first fault is passed on afterwards.
    const std::string mapName = MapFileNameFor(exeName);
    std::exception_ptr fault;
    try {
        LineList->ReadMapFile(mapName);
    } catch (...) {
        fault = std::current_exception();
    }
    try {
        PublicList->ReadMapFile1(mapName);
    } catch (...) {
        if (!fault)
            fault = std::current_exception();
    }
    if (fault)
        std::rethrow_exception(fault);
}

void InitTraceReportingErrors() {
    InitTraceReportingErrors(platform::ExeName(), platform::SystemDialogs());
}

void InitTraceReportingErrors(const std::string& exeName, platform::Dialogs& dialogs) {
    try {
        InitTrace(exeName);
    } catch (const std::exception& e) {
        dialogs.ShowMessage("The link map " + MapFileNameFor(exeName) +
                            " could not be read completely: " + e.what() +
                            ". Trace lines may name the wrong source position.");
    }
}

[[gnu::noinline]] void Trace(const std::string& Msg) {
    SendTrace(__builtin_return_address(0), TraceLevel, Msg);
    // Keeps the call above from becoming a jump whatever the build flags.
    asm volatile("");
}

void SendTrace(const void* ReturnAddress, std::uint8_t Level, const std::string& Msg) {
    platform::TraceWindow viewer = platform::TraceWindow::Find();
    if (!viewer.IsValid() || !TraceBuffer)
        return;

    const std::intptr_t caller =
        reinterpret_cast<std::intptr_t>(ReturnAddress) - CallInstructionLength;
    std::uint8_t* const buf = TraceBuffer;

    platform::TSystemTime utc;
    platform::GetSystemTime(&utc);
    const std::uint16_t timeFields[8] = {utc.wYear, utc.wMonth,  utc.wDayOfWeek, utc.wDay,
                                         utc.wHour, utc.wMinute, utc.wSecond,    utc.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        platform::PutLE(buf + TTraceRecord::UtcTime + 2 * i, timeFields[i], 2);

    const TRange* line = LineList->Range(LineList->Find(caller));
    const TRange1* symbol = PublicList->Range1(PublicList->Find(caller));
    const std::string& unit =
        line->UnitIndex < UnitNames->size() ? (*UnitNames)[line->UnitIndex] : std::string();
    const std::string location = symbol->SymbolName + " " + unit;

    const std::size_t a = placeText(buf + TTraceRecord::Location, location.data(), location.size());
    const std::size_t b = placeText(buf + TTraceRecord::Location + a + 1, Msg.data(), Msg.size());
    const std::uint32_t length =
        static_cast<std::uint32_t>(TTraceRecord::HeaderSize + a + 1 + b + 1);

    platform::PutLE(buf + TTraceRecord::RecordLength, length, 4);
    platform::PutLE(buf + TTraceRecord::CodeOffset, static_cast<std::uint32_t>(caller - AddrDelta), 4);
    platform::PutLE(buf + TTraceRecord::LineNumber, static_cast<std::uint32_t>(line->LineNumber), 4);
    buf[TTraceRecord::Level] = Level;

    viewer.SendCopyData(platform::MainFormHandle(), buf, length);
}

void TraceExitProc() {
    platform::SetExitProc(OldExitProc);
    exitProcInstalled = false;
    releaseState();
}
