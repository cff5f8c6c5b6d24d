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

#include <cstdint>
#include <string>

inline constexpr int TraceBufferSize = 2000;
inline constexpr std::uint8_t TraceLevel = 1;

// Wire layout of one record: packed, little-endian.
namespace TTraceRecord {
inline constexpr int RecordLength = 0; // u32: 29 + a + 1 + b + 1
inline constexpr int CodeOffset = 4;   // u32: caller address minus AddrDelta
inline constexpr int LineNumber = 8;   // i32
inline constexpr int UtcTime = 12;     // 8 x u16, SYSTEMTIME order
inline constexpr int Level = 28;       // u8
inline constexpr int Location = 29;    // symbol, blank, unit file name, NUL
inline constexpr int HeaderSize = 29;
inline constexpr int MaxTextLength = 255;
} // namespace TTraceRecord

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

// InitTrace, and when a map reader fails, one message box naming the map file
// and what was wrong; the program goes on with what was read.
void InitTraceReportingErrors();
void InitTraceReportingErrors(const std::string& exeName);

using maptext::MapFileNameFor;

// Sends Msg (first 255 characters, up to a NUL) at level 1. Never inlined:
// it takes its own return address to find its caller.
[[gnu::noinline]] void Trace(const std::string& Msg);

// Builds and sends one record for the call whose return address is given.
void SendTrace(const void* ReturnAddress, std::uint8_t Level, const std::string& Msg);

// Releases the facility's state and puts the previous exit procedure back at
// the head of the exit chain.
void TraceExitProc();
