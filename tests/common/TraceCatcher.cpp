#include "TraceCatcher.h"

#include "platform/TraceWindowServer.h"

#include <condition_variable>
#include <cstring>

namespace {
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
} // namespace

bool ParseTraceRecord(const std::vector<std::uint8_t>& bytes, CaughtTrace& out) {
    out.wellFormed = false;
    if (bytes.size() < 31)
        return false;
    const std::uint8_t* p = bytes.data();
    out.RecordLength = le32(p);
    out.CodeOffset = le32(p + 4);
    out.LineNumber = static_cast<std::int32_t>(le32(p + 8));
    std::uint16_t* t = &out.UtcTime.wYear;
    for (int i = 0; i < 8; ++i)
        t[i] = le16(p + 12 + 2 * i);
    out.Level = p[28];
    if (out.RecordLength != bytes.size())
        return false;
    const auto* end = p + bytes.size();
    const auto* locEnd =
        static_cast<const std::uint8_t*>(std::memchr(p + 29, 0, bytes.size() - 29));
    if (!locEnd || locEnd + 1 >= end)
        return false;
    const auto* textEnd =
        static_cast<const std::uint8_t*>(std::memchr(locEnd + 1, 0, end - (locEnd + 1)));
    if (textEnd != end - 1)
        return false;
    out.Location.assign(reinterpret_cast<const char*>(p + 29), locEnd - (p + 29));
    out.MessageText.assign(reinterpret_cast<const char*>(locEnd + 1), textEnd - (locEnd + 1));
    out.wellFormed = true;
    return true;
}

ScopedTraceRuntimeDir::ScopedTraceRuntimeDir()
    : hadOld_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), old_(qgetenv("XDG_RUNTIME_DIR")) {
    qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
}

ScopedTraceRuntimeDir::~ScopedTraceRuntimeDir() {
    if (hadOld_)
        qputenv("XDG_RUNTIME_DIR", old_);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

std::string ScopedTraceRuntimeDir::Path() const {
    return dir_.path().toStdString();
}

struct TraceCatcher::Impl {
    Mode mode;
    platform::TraceWindowServer server;
    std::thread worker;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::vector<CaughtTrace> records;
    std::vector<int> heldConnections; // NeverAnswer mode

    void run() {
        while (!stopping) {
            const int conn = server.Accept(std::chrono::milliseconds(-1));
            if (conn < 0)
                continue;
            platform::TraceMessage message;
            const auto result =
                platform::TraceWindowServer::ReadMessage(conn, message, std::chrono::seconds(10));
            if (result != platform::TraceWindowServer::ReadResult::Closed) {
                CaughtTrace caught;
                caught.wParam = message.wParam;
                caught.dwData = message.dwData;
                caught.cbData = message.cbData;
                caught.bytes = message.data;
                ParseTraceRecord(caught.bytes, caught);
                std::lock_guard lock(mutex);
                records.push_back(std::move(caught));
                arrived.notify_all();
            }
            if (mode == Mode::NeverAnswer) {
                heldConnections.push_back(conn);
                continue;
            }
            platform::TraceWindowServer::Answer(conn);
            platform::TraceWindowServer::CloseConnection(conn);
        }
        for (int conn : heldConnections)
            platform::TraceWindowServer::CloseConnection(conn);
    }
};

TraceCatcher::TraceCatcher(Mode mode) : impl_(std::make_unique<Impl>()) {
    impl_->mode = mode;
    if (impl_->server.Listen(platform::TraceSocketPath()) ==
        platform::TraceWindowServer::ListenResult::Ok)
        impl_->worker = std::thread([this] { impl_->run(); });
}

TraceCatcher::~TraceCatcher() {
    impl_->stopping = true;
    impl_->server.Stop();
    if (impl_->worker.joinable())
        impl_->worker.join();
}

bool TraceCatcher::IsListening() const {
    return impl_->server.IsListening();
}

std::string TraceCatcher::SocketPath() const {
    return impl_->server.Path();
}

std::vector<CaughtTrace> TraceCatcher::Records() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records;
}

void TraceCatcher::Clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->records.clear();
}

bool TraceCatcher::WaitForRecords(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->arrived.wait_for(lock, timeout, [&] { return impl_->records.size() >= count; });
}
