#pragma once
// The trace facility: Trace(Msg) sends one text line, labelled with the
// caller's public symbol, source file, line and the UTC time, to a running
// trace viewer, and does nothing when none runs.
//
// Start-up calls InitTraceReportingErrors() (or InitTrace()) once, after the
// application object exists and before any window; the exit chain releases
// everything at program exit (platform::RunExitProcs()). The program itself
// sets up with InitTraceDeferringMap() and reads the map once its window is
// on screen (ReadTraceMapReportingErrors()), so a big map does not hold up
// the first paint.
#include "platform/os/ExitChain.h"
#include "platform/trace/TraceWindow.h"
#include "trace/MapText.h"
#include "trace/RangeList.h"
#include "trace/TraceRecord.h"

#include <array>
#include <exception>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int TraceBufferSize = 2000;
inline constexpr std::uint8_t TraceLevel = 1;

// The facility's state. One owner holds all of it, so releasing it is one
// reset and no table outlives the others.
struct TTraceState {
    // Unit source-file names; entry 0 is the executable's own file name.
    std::vector<std::string> UnitNames;
    TRangeList LineList;   // line entries, a sentinel first
    TRangeList PublicList; // public symbols, a sentinel first
    // The run-time address of code minus its offset in the map's code segment.
    std::intptr_t AddrDelta = 0;
    // The record under construction; the one block serves every call.
    std::array<std::uint8_t, TraceBufferSize> TraceBuffer;
    // The head of the exit chain before InitTrace, put back by TraceExitProc.
    platform::TExitProc OldExitProc = nullptr;
    // What each record's viewer is found and waited on with.
    platform::TraceWindowParts Sender;
    // The map beside the executable; whether it is still to be read (after
    // InitTraceDeferringMap), and a fault of reading it that a Trace met and
    // ReadTraceMap has not passed on yet.
    std::string MapName;
    bool MapPending = false;
    std::exception_ptr MapFault;
};

// Created by InitTrace, reset by TraceExitProc: empty before and after, and
// then Trace returns at once.
extern std::unique_ptr<TTraceState> TraceState;

// Sets up the tables from the map beside the executable, the buffer and the
// exit procedure. Errors of the map readers escape (EConvertError,
// EInOutError) after the tables, buffer and exit procedure are set up, with
// what was read before the fault kept.
void InitTrace();
// The same for a given executable path (its map is read from beside it), and
// records sent with the given parts (the real ones by default).
void InitTrace(const std::string& exeName, const platform::TraceWindowParts& sender = {});
// The same set-up with the tables holding only their sentinels: the map is
// read by ReadTraceMap(), or by the first Trace that finds a viewer, if that
// comes first, so every record sent is labelled.
void InitTraceDeferringMap(const std::string& exeName,
                           const platform::TraceWindowParts& sender = {});
// Reads the map InitTraceDeferringMap left to read; nothing when none is
// left. A reader's fault escapes as from InitTrace, once, also when a Trace
// met it first.
void ReadTraceMap();

namespace platform {
class Dialogs;
}

// InitTrace, and when a map reader fails, one message box naming the map file
// and what was wrong; the program goes on with what was read. Without
// arguments: this executable, and the real message box.
void InitTraceReportingErrors();
void InitTraceReportingErrors(const std::string& exeName, platform::Dialogs& dialogs);
// ReadTraceMap, and the same message box when a map reader failed.
void ReadTraceMapReportingErrors();
void ReadTraceMapReportingErrors(platform::Dialogs& dialogs);

using maptext::MapFileNameFor;

// Sends Msg (first 255 characters, up to a NUL) at level 1. Never inlined:
// it takes its own return address to find its caller.
[[gnu::noinline]] void Trace(const std::string& Msg);

// Builds and sends one record for the call whose return address is given.
void SendTrace(const void* ReturnAddress, std::uint8_t Level, const std::string& Msg);

// Releases the facility's state and puts the previous exit procedure back at
// the head of the exit chain.
void TraceExitProc();
