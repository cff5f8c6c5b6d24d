#include "trace/Trace.h"

#include "platform/os/Application.h"
#include "platform/widgets/MainForm.h"
#include "platform/os/ExitChain.h"
#include "platform/os/LittleEndian.h"
#include "platform/trace/TraceWindow.h"
#include "platform/widgets/Dialogs.h"
#include "trace/MapText.h"

#include <cstring>
#include <exception>
#include <memory>
#include <utility>

std::unique_ptr<TTraceState> TraceState;

namespace {

// The length of the call instruction in the calling code that put Trace's
// return address: the return address minus it is the calling instruction,
// which the map's line entries and public symbols know.
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
// x86 and x86-64 near call: opcode and 32-bit displacement.
constexpr std::intptr_t CallInstructionLength = 5;
#elif defined(__aarch64__) || defined(_M_ARM64)
// 64-bit ARM: BL, like every A64 instruction, is 4 bytes.
constexpr std::intptr_t CallInstructionLength = 4;
#else
// Elsewhere calls differ in length (Thumb, compressed RISC-V forms). One byte
// back from the return address still lies inside the call, so the lookups name
// the calling line and symbol; only CodeOffset may point into the call rather
// than at its first byte.
constexpr std::intptr_t CallInstructionLength = 1;
#endif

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

void InitTrace(const std::string& exeName, const platform::TraceWindowParts& sender) {
    InitTraceDeferringMap(exeName, sender);
    ReadTraceMap();
}

void InitTraceDeferringMap(const std::string& exeName, const platform::TraceWindowParts& sender) {
    // The state and the exit procedure are set up before the map is read, so
    // that a broken map still leaves a working facility behind. A second
    // set-up (tests start the program more than once) replaces the state; the
    // exit procedure is in the chain once only, and exactly while a state exists.
    auto state = std::make_unique<TTraceState>();
    if (TraceState) {
        state->OldExitProc = TraceState->OldExitProc;
    } else {
        state->OldExitProc = platform::ExitProc();
        platform::SetExitProc(TraceExitProc);
    }
    state->Sender = sender;
    state->UnitNames.push_back(std::string(maptext::FileNamePart(exeName).substr(0, 255)));
    state->LineList.Add(new TRange);
    state->PublicList.Add(new TRange1);
    state->MapName = MapFileNameFor(exeName);
    state->MapPending = true;
    TraceState = std::move(state);
}

namespace {

// Reads the pending map into the tables; the first fault is kept in the state.
void readPendingMap(TTraceState& state) {
    if (!state.MapPending)
        return;
    state.MapPending = false;
    const std::string& mapName = state.MapName;
    // The public symbols are read even when the line reader failed; the
    // first fault is passed on afterwards.
    try {
        state.LineList.ReadMapFile(mapName, state.UnitNames, state.AddrDelta);
    } catch (...) {
        state.MapFault = std::current_exception();
    }
    try {
        state.PublicList.ReadMapFile1(mapName, state.AddrDelta);
    } catch (...) {
        if (!state.MapFault)
            state.MapFault = std::current_exception();
    }
}

void reportMapFault(const std::string& mapName, const std::exception& e, platform::Dialogs& dialogs) {
    dialogs.ShowMessage("The link map " + mapName + " could not be read completely: " + e.what() +
                        ". Trace lines may name the wrong source position.");
}

} // namespace

void ReadTraceMap() {
    if (!TraceState)
        return;
    readPendingMap(*TraceState);
    if (std::exception_ptr fault = std::exchange(TraceState->MapFault, nullptr))
        std::rethrow_exception(fault);
}

void InitTraceReportingErrors() {
    InitTraceReportingErrors(platform::ExeName(), platform::SystemDialogs());
}

void InitTraceReportingErrors(const std::string& exeName, platform::Dialogs& dialogs) {
    try {
        InitTrace(exeName);
    } catch (const std::exception& e) {
        reportMapFault(MapFileNameFor(exeName), e, dialogs);
    }
}

void ReadTraceMapReportingErrors() {
    ReadTraceMapReportingErrors(platform::SystemDialogs());
}

void ReadTraceMapReportingErrors(platform::Dialogs& dialogs) {
    const std::string mapName = TraceState ? TraceState->MapName : std::string();
    try {
        ReadTraceMap();
    } catch (const std::exception& e) {
        reportMapFault(mapName, e, dialogs);
    }
}

[[gnu::noinline]] void Trace(const std::string& Msg) {
    SendTrace(__builtin_return_address(0), TraceLevel, Msg);
    // Keeps the call above from becoming a jump whatever the build flags.
    asm volatile("");
}

void SendTrace(const void* ReturnAddress, std::uint8_t Level, const std::string& Msg) {
    // Without a state the viewer is still looked up, with the real parts.
    platform::TraceWindow viewer =
        platform::TraceWindow::Find(TraceState ? TraceState->Sender : platform::TraceWindowParts{});
    if (!viewer.IsValid() || !TraceState)
        return;
    TTraceState& state = *TraceState;
    // A record before the program has read its map: read now, so it is labelled.
    readPendingMap(state);

    const std::intptr_t caller =
        reinterpret_cast<std::intptr_t>(ReturnAddress) - CallInstructionLength;
    std::uint8_t* const buf = state.TraceBuffer.data();

    platform::TSystemTime utc;
    platform::GetSystemTime(&utc);
    const std::uint16_t timeFields[8] = {utc.wYear, utc.wMonth,  utc.wDayOfWeek, utc.wDay,
                                         utc.wHour, utc.wMinute, utc.wSecond,    utc.wMilliseconds};
    for (int i = 0; i < 8; ++i)
        platform::PutLE(buf + TTraceRecord::UtcTime + 2 * i, timeFields[i], 2);

    const TRange* line = state.LineList.Range(state.LineList.Find(caller));
    const TRange1* symbol = state.PublicList.Range1(state.PublicList.Find(caller));
    const std::string& unit =
        line->UnitIndex < state.UnitNames.size() ? state.UnitNames[line->UnitIndex] : std::string();
    const std::string location = symbol->SymbolName + " " + unit;

    const std::size_t a = placeText(buf + TTraceRecord::Location, location.data(), location.size());
    const std::size_t b = placeText(buf + TTraceRecord::Location + a + 1, Msg.data(), Msg.size());
    const std::uint32_t length =
        static_cast<std::uint32_t>(TTraceRecord::HeaderSize + a + 1 + b + 1);

    platform::PutLE(buf + TTraceRecord::RecordLength, length, 4);
    platform::PutLE(buf + TTraceRecord::CodeOffset,
                    static_cast<std::uint32_t>(caller - state.AddrDelta), 4);
    platform::PutLE(buf + TTraceRecord::LineNumber, static_cast<std::uint32_t>(line->LineNumber),
                    4);
    buf[TTraceRecord::Level] = Level;

    viewer.SendCopyData(platform::MainFormHandle(), buf, length);
}

void TraceExitProc() {
    if (!TraceState)
        return;
    platform::SetExitProc(TraceState->OldExitProc);
    // Cleared, unlike the bare release: a later Trace finds no state and
    // returns instead of writing into freed memory.
    TraceState.reset();
}
