#pragma once
// The viewer's half of the socket transport (see TraceWindow.h): listens on
// the per-user socket, accepts one sender at a time, reads its header and
// record, and answers with one byte once the record has been handled.
// Blocking calls with time limits; Stop() wakes a waiting Accept from any
// thread (and from a signal handler).
#ifndef _WIN32
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct TraceMessage {
    std::uint64_t wParam = 0;
    std::uint64_t dwData = 0;
    std::uint32_t cbData = 0;
    std::vector<std::uint8_t> data; // the cbData bytes
};

class TraceWindowServer {
public:
    enum class ListenResult { Ok, AnotherViewerLive, NotOurs, Failed };
    enum class ReadResult { Ok, Closed, Malformed };

    // Records larger than this are refused as malformed.
    static constexpr std::uint32_t MaxRecordSize = 1 << 16;

    TraceWindowServer();
    ~TraceWindowServer();
    TraceWindowServer(const TraceWindowServer&) = delete;
    TraceWindowServer& operator=(const TraceWindowServer&) = delete;

    // Listens at path. A socket file left by a viewer of ours that no longer
    // runs is removed first; a live viewer, and anything that is not a socket
    // of this user (a link, a directory, another user's socket), is left alone
    // and refused. error says why on failure, and what the user can do.
    ListenResult Listen(const std::string& path, std::string* error = nullptr);
    bool IsListening() const { return listenFd_ >= 0; }
    int ListenFd() const { return listenFd_; }
    const std::string& Path() const { return path_; }

    // A connected sender, or -1 on time-out or Stop(). A negative timeout waits
    // until a sender connects or Stop() is called.
    int Accept(std::chrono::milliseconds timeout);
    // Header and record of one message, within the time given.
    // Closed: the sender left before sending a byte (a probe, not an error).
    static ReadResult ReadMessage(int connection, TraceMessage& out,
                                  std::chrono::milliseconds timeout, std::string* error = nullptr);
    static void Answer(int connection);
    static void CloseConnection(int connection);

    // Wakes Accept; safe from another thread or a signal handler.
    void Stop();
    // Closes the socket and removes its file.
    void Close();

private:
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::string path_;
};

} // namespace platform
#endif
