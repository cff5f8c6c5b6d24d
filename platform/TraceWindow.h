#pragma once
// The transport of trace records to the viewer window. On Windows: the
// top-level window of class "TTraceForm", WM_COPYDATA and GetSystemTime. On
// other systems the viewer listens on a per-user Unix stream socket:
//   $XDG_RUNTIME_DIR/TTraceForm, or /tmp/TTraceForm-<uid> without that variable.
// Per record the sender connects, checks that the viewer runs as the same
// user, sends a 20-byte header (u64 wParam, u64 dwData = 0, u32 cbData, all
// little-endian) and the cbData record bytes, then waits for one byte of
// answer, which the viewer sends once it has handled the record. The whole
// exchange is bounded (5 s), so a hung viewer cannot freeze the sender.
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

// Bound of one exchange with the viewer; tests shorten it.
std::chrono::milliseconds TraceWindowTimeout();
void SetTraceWindowTimeout(std::chrono::milliseconds timeout);

// One viewer found for one record.
class TraceWindow {
public:
    // FindWindowA("TTraceForm", nullptr), or connect and check the peer. An
    // invalid result means: no viewer.
    static TraceWindow Find();

    TraceWindow() = default;
    TraceWindow(TraceWindow&& other) noexcept;
    TraceWindow& operator=(TraceWindow&& other) noexcept;
    TraceWindow(const TraceWindow&) = delete;
    TraceWindow& operator=(const TraceWindow&) = delete;
    ~TraceWindow();

    bool IsValid() const { return handle_ != invalid; }

    // SendMessageA(WM_COPYDATA) with dwData 0 and the given bytes, waiting for
    // the viewer to handle them. Failures are ignored, as the result of
    // SendMessageA is; on the socket the connection is closed afterwards.
    void SendCopyData(std::uintptr_t wParam, const void* data, std::uint32_t size);

private:
    static constexpr std::intptr_t invalid = -1;
    explicit TraceWindow(std::intptr_t handle) : handle_(handle) {}
    void close();
    std::intptr_t handle_ = invalid;
};

} // namespace platform
