#pragma once
// The transport of trace records to the viewer window. On Windows: the
// top-level window of class "TTraceForm", WM_COPYDATA and GetSystemTime. On
// other systems the viewer listens on a per-user Unix stream socket:
//   $XDG_RUNTIME_DIR/TTraceForm, or /tmp/TTraceForm-<uid> without that variable.
// Another user can bind the /tmp path first, so the sender uses the path only
// when lstat shows a socket owned by this user (never a link), and the viewer
// replaces nothing it does not own.
// Per record the sender connects, checks that the viewer runs as the same
// user, sends a 20-byte header (u64 wParam, u64 dwData = 0, u32 cbData, all
// little-endian) and the cbData record bytes, then waits for one byte of
// answer, which the viewer sends once it has handled the record.
// Tracing never freezes the tool: one record, connect included, holds the
// sender at most the given timeout (0.2 s). A viewer that let a record time
// out (stopped, hung, its backlog full) is not waited on again until it
// answers: it gets no records for StalledViewerPause, measured on the given
// clock so that tests move it by hand, then one record as a try.
// A try that times out starts another pause; an answer ends them.
#ifndef _WIN32
#include "platform/os/Clock.h"
#endif

#include <chrono>
#include <cstdint>
#include <string>

namespace platform {

// The SYSTEMTIME layout: eight 16-bit fields.
struct TSystemTime {
    std::uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
static_assert(sizeof(TSystemTime) == 16);

// The current time in UTC.
void GetSystemTime(TSystemTime* out);

inline constexpr const char* TraceWindowClass = "TTraceForm";
inline constexpr int TraceHeaderSize = 20; // socket transport only

#ifndef _WIN32
// Where the viewer listens, from the environment at the time of the call.
std::string TraceSocketPath();
#endif

// Bound of one record, connect included.
inline constexpr std::chrono::milliseconds DefaultTraceWindowTimeout{200};

// How long a viewer that let a record time out gets no records.
inline constexpr std::chrono::seconds StalledViewerPause{5};

// What the sender's waits are measured by, passed in: the real ones by
// default, a test's own in tests. The clock is not owned and outlives every
// viewer found with it. On Windows the message call has no bound of its own.
struct TraceWindowParts {
    std::chrono::milliseconds timeout = DefaultTraceWindowTimeout;
#ifndef _WIN32
    const Clock* pauseClock = &SystemClock(); // the stalled viewer's pause
#endif
};

// One viewer found for one record.
class TraceWindow {
public:
    // FindWindowA("TTraceForm", nullptr), or check the socket file, connect
    // and check the peer. An invalid result means: no viewer, or one that is
    // paused after a time-out.
    static TraceWindow Find(const TraceWindowParts& parts = {});

    TraceWindow() = default;
    TraceWindow(TraceWindow&& other) noexcept;
    TraceWindow& operator=(TraceWindow&& other) noexcept;
    TraceWindow(const TraceWindow&) = delete;
    TraceWindow& operator=(const TraceWindow&) = delete;
    ~TraceWindow();

    bool IsValid() const { return handle_ != invalid; }

    // SendMessageA(WM_COPYDATA) with dwData 0 and the given bytes, waiting for
    // the viewer to handle them. Failures are ignored, as the result of
    // SendMessageA is; on the socket the connection is closed afterwards, and
    // the wait ends when what Find() left of the bound has passed.
    void SendCopyData(std::uintptr_t wParam, const void* data, std::uint32_t size);

    // The socket file a viewer listens on. A file system may give the inode of
    // a removed socket to the next one at once: its change time tells them apart.
    struct ViewerId {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t changedNs = 0;
        bool operator==(const ViewerId&) const = default;
    };

private:
    static constexpr std::intptr_t invalid = -1;
    explicit TraceWindow(std::intptr_t handle) : handle_(handle) {}
    TraceWindow(std::intptr_t handle, ViewerId viewer,
                std::chrono::steady_clock::time_point deadline, const TraceWindowParts& parts)
        : handle_(handle), viewer_(viewer), deadline_(deadline), parts_(parts) {}
    void close();
    std::intptr_t handle_ = invalid;
    ViewerId viewer_;
    std::chrono::steady_clock::time_point deadline_;
    TraceWindowParts parts_;
};

} // namespace platform
