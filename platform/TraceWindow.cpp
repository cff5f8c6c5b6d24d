/*
 * Finds the viewer and hands it one record, by window message on Windows and through a socket
 * elsewhere. Find() gives an invalid object when no viewer can be reached, and SendCopyData() does
 * nothing on such an object, so a caller may chain the two unchecked. On the socket side the
 * object owns its descriptor and serves a single record. The time limit is shared by the whole
 * process and read anew by each connect and each send.
 */
#include "platform/TraceWindow.h"

#include "platform/LittleEndian.h"

#include <atomic>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
// Atomic, so that it can be changed while another thread is sending.
std::atomic<long long> timeoutMs{5000};
}

std::chrono::milliseconds TraceWindowTimeout() {
    return std::chrono::milliseconds(timeoutMs.load());
}

void SetTraceWindowTimeout(std::chrono::milliseconds timeout) {
    timeoutMs.store(timeout.count());
}

// Leaves the source invalid, so that a descriptor has one owner and is closed once.
TraceWindow::TraceWindow(TraceWindow&& other) noexcept
    : handle_(std::exchange(other.handle_, invalid)) {}

TraceWindow& TraceWindow::operator=(TraceWindow&& other) noexcept {
    // Without this test a self-move would close the handle it is meant to keep.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, invalid);
    }
    return *this;
}

TraceWindow::~TraceWindow() {
    close();
}

#ifdef _WIN32

void GetSystemTime(TSystemTime* out) {
    SYSTEMTIME st;
    ::GetSystemTime(&st);
    // Relies on TSystemTime having the field order of SYSTEMTIME; the size assertion in the header
    // covers only the length.
    std::memcpy(out, &st, sizeof st);
}

TraceWindow TraceWindow::Find() {
    HWND wnd = ::FindWindowA(TraceWindowClass, nullptr);
    // The API reports failure as null but this class marks it with -1, so null must not be passed
    // on as a handle.
    return wnd ? TraceWindow(reinterpret_cast<std::intptr_t>(wnd)) : TraceWindow();
}

void TraceWindow::SendCopyData(std::uintptr_t wParam, const void* data, std::uint32_t size) {
    if (!IsValid())
        return;
    COPYDATASTRUCT cds;
    cds.dwData = 0;
    cds.cbData = size;
    cds.lpData = const_cast<void*>(data);
    ::SendMessageA(reinterpret_cast<HWND>(handle_), WM_COPYDATA, static_cast<WPARAM>(wParam),
                   reinterpret_cast<LPARAM>(&cds));
}

void TraceWindow::close() {
    handle_ = invalid;
} // a window handle is not owned

#else

void GetSystemTime(TSystemTime* out) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm utc{};
    gmtime_r(&ts.tv_sec, &utc);
    // tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1.
    out->wYear = static_cast<std::uint16_t>(utc.tm_year + 1900);
    out->wMonth = static_cast<std::uint16_t>(utc.tm_mon + 1);
    out->wDayOfWeek = static_cast<std::uint16_t>(utc.tm_wday);
    out->wDay = static_cast<std::uint16_t>(utc.tm_mday);
    out->wHour = static_cast<std::uint16_t>(utc.tm_hour);
    out->wMinute = static_cast<std::uint16_t>(utc.tm_min);
    out->wSecond = static_cast<std::uint16_t>(utc.tm_sec);
    // Cut off, not rounded, so 999999999 ns gives 999 and never 1000.
    out->wMilliseconds = static_cast<std::uint16_t>(ts.tv_nsec / 1000000);
}

std::string TraceSocketPath() {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    // A variable that is set but empty counts as absent.
    if (runtimeDir && *runtimeDir)
        return std::string(runtimeDir) + "/" + TraceWindowClass;
    return "/tmp/" + std::string(TraceWindowClass) + "-" + std::to_string(getuid());
}

namespace {

using Clock = std::chrono::steady_clock;

timeval toTimeval(std::chrono::milliseconds ms) {
    // A zero timeval would switch the socket timeout off, so the shortest wait is 1 ms. For longer
    // ones, 1500 ms becomes 1 s and 500000 us.
    if (ms.count() < 1)
        ms = std::chrono::milliseconds(1);
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

// Never negative, since poll() takes a negative timeout as "wait forever". Less than a full
// millisecond left already counts as 0.
std::chrono::milliseconds remaining(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// Continues after partial sends until all n bytes are out. The socket timeout is set from the time
// left before each send; a fixed one would start afresh with every piece and let a slow reader
// exceed the deadline.
bool sendAll(int fd, const std::uint8_t* p, std::size_t n, Clock::time_point deadline) {
    while (n > 0) {
        auto left = remaining(deadline);
        if (left.count() == 0)
            return false;
        timeval tv = toTimeval(left);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // Without MSG_NOSIGNAL, a viewer that has closed its end would raise SIGPIPE and by
        // default end this process.
        ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace

TraceWindow TraceWindow::Find() {
    const std::string path = TraceSocketPath();
    sockaddr_un addr{};
    // The terminating zero must fit as well, so a path exactly as long as sun_path is refused.
    if (path.size() >= sizeof addr.sun_path)
        return TraceWindow();
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return TraceWindow();
    // A viewer whose backlog is full must not hold the caller either.
    timeval tv = toTimeval(TraceWindowTimeout());
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return TraceWindow();
    }
    // Only a viewer of the same user gets our records.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
        ::close(fd);
        return TraceWindow();
    }
    return TraceWindow(fd);
}

void TraceWindow::SendCopyData(std::uintptr_t wParam, const void* data, std::uint32_t size) {
    if (!IsValid())
        return;
    const int fd = static_cast<int>(handle_);
    // One deadline covers the header, the record and the answer together.
    const auto deadline = Clock::now() + TraceWindowTimeout();

    std::uint8_t header[TraceHeaderSize];
    PutLE(header, wParam, 8);
    PutLE(header + 8, 0, 8); // dwData
    PutLE(header + 16, size, 4);
    if (sendAll(fd, header, sizeof header, deadline) &&
        sendAll(fd, static_cast<const std::uint8_t*>(data), size, deadline)) {
        // The answer says the viewer has handled the record.
        for (;;) {
            pollfd pfd{fd, POLLIN, 0};
            int ready = ::poll(&pfd, 1, static_cast<int>(remaining(deadline).count()));
            // After a signal the wait resumes with only the time still left.
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready > 0) {
                std::uint8_t answer;
                // The answer's value is not looked at, and a connection closed by the viewer ends
                // the wait too.
                while (::recv(fd, &answer, 1, 0) < 0 && errno == EINTR) {
                }
            }
            break;
        }
    }
    // Closed whatever the outcome, so another record needs a new Find().
    close();
}

void TraceWindow::close() {
    if (handle_ != invalid)
        ::close(static_cast<int>(handle_));
    handle_ = invalid;
}

#endif

} // namespace platform
