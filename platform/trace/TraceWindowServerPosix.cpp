// The viewer's half of the socket transport; there is none on Windows, where
// the viewer is a window that takes WM_COPYDATA.
#include "platform/trace/TraceWindowServer.h"

#include "platform/os/LittleEndian.h"
#include "platform/trace/TraceWindow.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The path must leave room in sun_path for its terminating zero: where the array holds 108 bytes,
// 107 characters pass and 108 are refused. An empty path is refused too, as it names no file.
bool makeAddress(const std::string& path, sockaddr_un& addr) {
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Without waiting: a viewer that has stopped with its backlog full still counts as live.
bool someoneListens(const sockaddr_un& addr) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // A successful probe is closed without sending a byte, which the live viewer's ReadMessage
    // reports as Closed. A socket file with no listener refuses the connection and counts as not
    // live.
    const bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ||
                      errno == EAGAIN;
    ::close(fd);
    return live;
}

// What stands at the path, for a message to the user.
std::string describeForeign(const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    // Listen comes here only if the owner or the kind is wrong, so a socket at this point must
    // have another owner.
    if (S_ISSOCK(st.st_mode))
        return "a socket of another user (uid " + std::to_string(st.st_uid) + ")";
    if (S_ISDIR(st.st_mode))
        return "a directory";
    return "a file that is not a socket";
}

std::string notOursMessage(const std::string& path, const struct stat& st) {
    return path + " is " + describeForeign(st) +
           ", so the trace viewer neither listens there nor removes it. Set XDG_RUNTIME_DIR "
           "to a private directory of your own for both the viewer and the traced program, for "
           "example: mkdir -m 700 /tmp/traces-$USER && export XDG_RUNTIME_DIR=/tmp/traces-$USER "
           "(if mkdir fails, that name is taken: choose another); or have " +
           path + " removed.";
}

// Clamped at 0 because poll takes a negative time-out as "wait forever". Fractions are dropped:
// 2.7 ms left gives 2.
int pollTimeout(SteadyClock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now())
                    .count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// 1: all read, 0: closed before the first byte, -1: time-out, error or closed midway.
// What has arrived is taken at once; poll only waits for the rest, so a
// record that is already there costs one call.
int readExactly(int fd, std::uint8_t* p, std::size_t n, SteadyClock::time_point deadline) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::recv(fd, p + got, n - got, MSG_DONTWAIT);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            continue;
        }
        if (r == 0)
            return got == 0 ? 0 : -1;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, pollTimeout(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
    }
    return 1;
}

void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

} // namespace

TraceWindowServer::TraceWindowServer() {
    // Non-blocking at both ends: Accept drains the pipe until it is empty, and Stop must not hang
    // on a full one. Without a pipe, Accept polls the listening socket alone and Stop does
    // nothing.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
}

TraceWindowServer::~TraceWindowServer() {
    Close();
    for (int fd : wakePipe_)
        if (fd >= 0)
            ::close(fd);
}

TraceWindowServer::ListenResult TraceWindowServer::Listen(const std::string& path,
                                                          std::string* error) {
    // An earlier socket is given up first, even if this call then fails.
    Close();
    sockaddr_un addr;
    if (!makeAddress(path, addr)) {
        setError(error, "the socket path is empty or too long: " + path);
        return ListenResult::Failed;
    }
    struct stat st;
    // lstat does not follow a link, so the checks apply to what stands at the path itself. If it
    // finds nothing, bind creates the file.
    if (::lstat(path.c_str(), &st) == 0) {
        if (st.st_uid != ::geteuid() || !S_ISSOCK(st.st_mode)) {
            setError(error, notOursMessage(path, st));
            return ListenResult::NotOurs;
        }
        if (someoneListens(addr)) {
            setError(error, "another trace viewer is running at " + path);
            return ListenResult::AnotherViewerLive;
        }
        ::unlink(path.c_str()); // stale: its viewer has gone
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setError(error, std::string("socket: ") + std::strerror(errno));
        return ListenResult::Failed;
    }
    // Only this user may connect where the directory does not already see to it.
    const mode_t oldMask = ::umask(0077);
    // bind creates the socket file under the umask, so group and others get no access. The mask
    // belongs to the whole process and is restored straight after.
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::umask(oldMask);
    if (bound != 0 || ::listen(fd, 16) != 0) {
        setError(error, "cannot listen at " + path + ": " + std::strerror(errno));
        ::close(fd);
        return ListenResult::Failed;
    }
    // Set only on success, so Close never unlinks a path that this object failed to bind.
    listenFd_ = fd;
    path_ = path;
    return ListenResult::Ok;
}

int TraceWindowServer::Accept(std::chrono::milliseconds timeout) {
    if (listenFd_ < 0)
        return -1;
    const auto deadline = SteadyClock::now() + timeout;
    for (;;) {
        pollfd pfds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        const int nfds = wakePipe_[0] >= 0 ? 2 : 1;
        // The deadline is fixed before the loop, so retries do not lengthen the wait.
        int ready = ::poll(pfds, nfds, timeout.count() < 0 ? -1 : pollTimeout(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return -1;
        // Checked before the listening socket, so Stop wins over a waiting sender. Draining merges
        // several Stop calls into one; a Stop made before Accept ends the next Accept at once.
        if (nfds == 2 && (pfds[1].revents & POLLIN)) {
            char drain[16];
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
            return -1;
        }
        int conn = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn >= 0)
            return conn;
        // A sender that gave up while queued is no reason to stop; the loop polls again.
        if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
            return -1;
    }
}

TraceWindowServer::ReadResult TraceWindowServer::ReadMessage(int connection, TraceMessage& out,
                                                             std::chrono::milliseconds timeout,
                                                             std::string* error) {
    const auto deadline = SteadyClock::now() + timeout;
    std::uint8_t header[TraceHeaderSize];
    const int got = readExactly(connection, header, sizeof header, deadline);
    if (got == 0)
        return ReadResult::Closed;
    if (got < 0) {
        setError(error, "incomplete header");
        return ReadResult::Malformed;
    }
    // The same little-endian layout that SendCopyData writes: wParam at 0, dwData at 8, the size
    // at 16.
    out.wParam = GetLE(header, 8);
    out.dwData = GetLE(header + 8, 8);
    out.cbData = static_cast<std::uint32_t>(GetLE(header + 16, 4));
    // Tested before the buffer is allocated, so a header cannot demand gigabytes; 65536 bytes
    // pass, 65537 do not.
    if (out.cbData > MaxRecordSize) {
        setError(error, "record of " + std::to_string(out.cbData) + " bytes is too large");
        return ReadResult::Malformed;
    }
    out.data.assign(out.cbData, 0);
    // Here a close before the first byte (0) is an error too, since the header promised data. An
    // empty record skips the read.
    if (out.cbData > 0 && readExactly(connection, out.data.data(), out.cbData, deadline) != 1) {
        setError(error, "record shorter than its header says");
        return ReadResult::Malformed;
    }
    return ReadResult::Ok;
}

// The sender waits for this byte until its own deadline and ignores its value. If it has already
// gone, MSG_NOSIGNAL prevents a SIGPIPE and the failure is ignored.
void TraceWindowServer::Answer(int connection) {
    const std::uint8_t done = 1;
    ::send(connection, &done, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void TraceWindowServer::CloseConnection(int connection) {
    if (connection >= 0)
        ::close(connection);
}

void TraceWindowServer::Stop() {
    // Only write is called, which a signal handler may do. If the pipe is full the write fails,
    // but Accept wakes anyway.
    if (wakePipe_[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakePipe_[1], &wake, 1);
    }
}

// Does nothing when not listening, so it can be repeated. The wake pipe stays open for another
// Listen.
void TraceWindowServer::Close() {
    if (listenFd_ < 0)
        return;
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(path_.c_str());
    path_.clear();
}

} // namespace platform
