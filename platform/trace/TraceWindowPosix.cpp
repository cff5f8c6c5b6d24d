// The transport of trace records on POSIX systems: the viewer's per-user socket.
#include "platform/trace/TraceWindow.h"

#include "platform/os/Clock.h"
#include "platform/os/LittleEndian.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

void GetSystemTime(TSystemTime* out) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm utc{};
    gmtime_r(&ts.tv_sec, &utc);
    out->wYear = static_cast<std::uint16_t>(utc.tm_year + 1900);
    out->wMonth = static_cast<std::uint16_t>(utc.tm_mon + 1);
    out->wDayOfWeek = static_cast<std::uint16_t>(utc.tm_wday);
    out->wDay = static_cast<std::uint16_t>(utc.tm_mday);
    out->wHour = static_cast<std::uint16_t>(utc.tm_hour);
    out->wMinute = static_cast<std::uint16_t>(utc.tm_min);
    out->wSecond = static_cast<std::uint16_t>(utc.tm_sec);
    out->wMilliseconds = static_cast<std::uint16_t>(ts.tv_nsec / 1000000);
}

std::string TraceSocketPath() {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir && *runtimeDir)
        return std::string(runtimeDir) + "/" + TraceWindowClass;
    return "/tmp/" + std::string(TraceWindowClass) + "-" + std::to_string(getuid());
}

namespace {

using SteadyClock = std::chrono::steady_clock;

// The viewer that let the last record time out, and when it gets a try.
class StalledViewer {
public:
    bool IsPaused(const TraceWindow::ViewerId& viewer, const Clock& clock) {
        std::lock_guard lock(mutex_);
        return stalled_ && viewer_ == viewer && clock.Now() < retryAt_;
    }
    void TimedOut(const TraceWindow::ViewerId& viewer, const Clock& clock) {
        std::lock_guard lock(mutex_);
        stalled_ = true;
        viewer_ = viewer;
        retryAt_ = clock.Now() + std::chrono::milliseconds(StalledViewerPause).count() / MsPerDay;
    }
    void Answered(const TraceWindow::ViewerId& viewer) {
        std::lock_guard lock(mutex_);
        if (viewer_ == viewer)
            stalled_ = false;
    }

private:
    std::mutex mutex_;
    bool stalled_ = false;
    TraceWindow::ViewerId viewer_;
    double retryAt_ = 0; // days, as the sender's pause clock
};

StalledViewer stalledViewer;

enum class Outcome { Done, TimedOut, Failed };

std::chrono::microseconds remaining(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - SteadyClock::now());
    return left.count() > 0 ? left : std::chrono::microseconds(0);
}

// poll() takes whole milliseconds: rounded up, so a wait never ends early.
int pollTimeout(SteadyClock::time_point deadline) {
    return static_cast<int>((remaining(deadline).count() + 999) / 1000);
}

// A Unix stream connect is never left in progress: it completes at once or,
// while the viewer's backlog is full, waits for the viewer to accept (a
// non-blocking one would only say EAGAIN, with nothing to poll on). That wait
// is bounded with SO_SNDTIMEO to what is left of the record's time.
Outcome connectWithin(int fd, const sockaddr_un& addr, SteadyClock::time_point deadline) {
    for (;;) {
        const auto left = remaining(deadline);
        if (left.count() == 0)
            return Outcome::TimedOut;
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(left.count() / 1000000);
        tv.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return Outcome::Done;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN ? Outcome::TimedOut : Outcome::Failed;
    }
}

// Waits until fd is ready for events, or the deadline has passed.
Outcome waitFor(int fd, short events, SteadyClock::time_point deadline) {
    for (;;) {
        pollfd pfd{fd, events, 0};
        const int ready = ::poll(&pfd, 1, pollTimeout(deadline));
        if (ready > 0)
            return Outcome::Done;
        if (ready == 0)
            return Outcome::TimedOut;
        if (errno != EINTR)
            return Outcome::Failed;
    }
}

// Sends without blocking; the waits are polls against the deadline.
Outcome sendAll(int fd, const std::uint8_t* p, std::size_t n, SteadyClock::time_point deadline) {
    while (n > 0) {
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) {
            p += sent;
            n -= static_cast<std::size_t>(sent);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (const Outcome ready = waitFor(fd, POLLOUT, deadline); ready != Outcome::Done)
                return ready;
        } else if (errno != EINTR) {
            return Outcome::Failed;
        }
    }
    return Outcome::Done;
}

// The viewer's byte that says it has handled the record. A viewer that closes
// the connection instead has reacted too, and is not stalled.
Outcome awaitAnswer(int fd, SteadyClock::time_point deadline) {
    for (;;) {
        if (const Outcome ready = waitFor(fd, POLLIN, deadline); ready != Outcome::Done)
            return ready;
        std::uint8_t answer;
        if (::recv(fd, &answer, 1, MSG_DONTWAIT) >= 0)
            return Outcome::Done;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return Outcome::Failed;
    }
}

} // namespace

TraceWindow TraceWindow::Find(const TraceWindowParts& parts) {
    const auto deadline = SteadyClock::now() + parts.timeout;
    const std::string path = TraceSocketPath();
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path)
        return TraceWindow();
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    // Only a socket of this user: in /tmp another user may have bound the
    // path first, and a link may lead anywhere.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return TraceWindow();
    const ViewerId viewer{static_cast<std::uint64_t>(st.st_dev),
                          static_cast<std::uint64_t>(st.st_ino),
                          st.st_ctim.tv_sec * std::int64_t{1000000000} + st.st_ctim.tv_nsec};
    if (stalledViewer.IsPaused(viewer, *parts.pauseClock))
        return TraceWindow();

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return TraceWindow();
    TraceWindow window(fd, viewer, deadline, parts);
    const Outcome connected = connectWithin(fd, addr, deadline);
    if (connected == Outcome::TimedOut)
        stalledViewer.TimedOut(viewer, *parts.pauseClock);
    if (connected != Outcome::Done)
        return TraceWindow();
    // Only a viewer of the same user gets our records.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid())
        return TraceWindow();
    return window;
}

void TraceWindow::SendCopyData(std::uintptr_t wParam, const void* data, std::uint32_t size) {
    if (!IsValid())
        return;
    const int fd = static_cast<int>(handle_);
    std::uint8_t header[TraceHeaderSize];
    PutLE(header, wParam, 8);
    PutLE(header + 8, 0, 8); // dwData
    PutLE(header + 16, size, 4);
    Outcome outcome = sendAll(fd, header, sizeof header, deadline_);
    if (outcome == Outcome::Done)
        outcome = sendAll(fd, static_cast<const std::uint8_t*>(data), size, deadline_);
    if (outcome == Outcome::Done)
        outcome = awaitAnswer(fd, deadline_);
    if (outcome == Outcome::Done)
        stalledViewer.Answered(viewer_);
    else if (outcome == Outcome::TimedOut)
        stalledViewer.TimedOut(viewer_, *parts_.pauseClock);
    close();
}

void TraceWindow::close() {
    if (handle_ != invalid)
        ::close(static_cast<int>(handle_));
    handle_ = invalid;
}

} // namespace platform
