#pragma once
// The trace facility: Trace(Msg) sends one text line, labelled with the
// caller's public symbol, source file, line and the UTC time, to a running
// trace viewer, and does nothing when none runs.
//
// Start-up calls InitTraceReportingErrors() (or InitTrace()) once, after the
// application object exists and before any window; the exit chain releases
// everything at program exit (platform::RunExitProcs()).
#include "trace/MapText.h"
#include "trace/RangeList.h"
#include "trace/TraceRecord.h"

#include <cstdint>
#include <string>

inline constexpr int TraceBufferSize = 2000;
inline constexpr std::uint8_t TraceLevel = 1;

// Facility state, process-wide from InitTrace to TraceExitProc.
extern TRangeList* LineList;
extern TRangeList* PublicList;
extern std::uint8_t* TraceBuffer;

// Sets up the tables from the map beside the executable, the buffer and the
// exit procedure. Errors of the map readers escape (EConvertError,
// EInOutError) after the tables, buffer and exit procedure are set up, with
// what was read before the fault kept.
void InitTrace();
// The same for a given executable path (its map is read from beside it).
void InitTrace(const std::string& exeName);

namespace platform {
class Dialogs;
}

// InitTrace, and when a map reader fails, one message box naming the map file
// and what was wrong; the program goes on with what was read. Without
// arguments: this executable, and the real message box.
void InitTraceReportingErrors();
void InitTraceReportingErrors(const std::string& exeName, platform::Dialogs& dialogs);

using maptext::MapFileNameFor;

// Sends Msg (first 255 characters, up to a NUL) at level 1. Never inlined:
// it takes its own return address to find its caller.
[[gnu::noinline]] void Trace(const std::string& Msg);

// Builds and sends one record for the call whose return address is given.
void SendTrace(const void* ReturnAddress, std::uint8_t Level, const std::string& Msg);

// Releases the facility's state and puts the previous exit procedure back at
// the head of the exit chain.
void TraceExitProc();
