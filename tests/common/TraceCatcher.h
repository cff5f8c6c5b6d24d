#pragma once
// Catches trace records through the real transport, in-process, for tests.
//
//   ScopedTraceRuntimeDir runtimeDir;   // FIRST: a fresh XDG_RUNTIME_DIR of this test
//   TraceCatcher catcher;               // listens there, answers from its own thread
//   ... code under test calls Trace(...) ...
//   auto records = catcher.Records();   // every record caught so far, in order
//
// Tests run in parallel under ctest and the socket lives at
// $XDG_RUNTIME_DIR/TTraceForm, so every test that traces must point
// XDG_RUNTIME_DIR at a fresh temporary directory of its own (the guard above)
// before the catcher or the code under test looks up the socket.
//
// The sender waits synchronously for the answer byte, so the catcher answers
// from a thread of its own; a record is stored before it is answered, so once
// Trace has returned its record is in Records().
#include "platform/trace/TraceWindow.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One record as it arrived, field by field.
struct CaughtTrace {
    std::uint64_t wParam = 0;
    std::uint64_t dwData = 0;
    std::uint32_t cbData = 0;
    std::vector<std::uint8_t> bytes; // the record as sent

    // Parsed from bytes; valid when wellFormed.
    bool wellFormed = false;
    std::uint32_t RecordLength = 0;
    std::uint32_t CodeOffset = 0;
    std::int32_t LineNumber = 0;
    platform::TSystemTime UtcTime{};
    std::uint8_t Level = 0;
    std::string Location;
    std::string MessageText;
};

// The sender's parts for a test that counts records: a loaded machine (two
// cores, a sanitizer build) must not keep the catcher's thread from answering
// within the real 0.2 s and so lose one. The stall tests keep the real bound.
platform::TraceWindowParts
CountingSender(const platform::Clock& pauseClock = platform::SystemClock());

// Parses the record layout; false when lengths or NULs do not add up.
bool ParseTraceRecord(const std::vector<std::uint8_t>& bytes, CaughtTrace& out);

// Points XDG_RUNTIME_DIR at a fresh temporary directory while it lives.
class ScopedTraceRuntimeDir {
public:
    ScopedTraceRuntimeDir();
    ~ScopedTraceRuntimeDir();
    ScopedTraceRuntimeDir(const ScopedTraceRuntimeDir&) = delete;
    ScopedTraceRuntimeDir& operator=(const ScopedTraceRuntimeDir&) = delete;
    std::string Path() const;

private:
    QTemporaryDir dir_;
    bool hadOld_;
    QByteArray old_;
};

class TraceCatcher {
public:
    enum class Mode {
        Answer,      // a working viewer
        NeverAnswer, // reads the record, stores it and holds the connection open unanswered
        Stalled      // listens and accepts nothing, as a viewer stopped with SIGSTOP
    };

    explicit TraceCatcher(Mode mode = Mode::Answer);
    ~TraceCatcher();
    TraceCatcher(const TraceCatcher&) = delete;
    TraceCatcher& operator=(const TraceCatcher&) = delete;

    bool IsListening() const;
    std::string SocketPath() const;
    std::vector<CaughtTrace> Records() const;
    void Clear();
    // A working viewer from now on; a stalled one first takes what waits in its backlog.
    void Resume();
    // Waits until at least count records arrived (for senders in another process).
    bool WaitForRecords(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
