/*
 * Plays the viewer's end of the trace socket inside the test process. A worker thread accepts a
 * connection, reads one message, parses it into a CaughtTrace and adds it to the list, then
 * answers and closes. The list is shared with the test's thread, so the mutex guards it and a
 * condition variable reports each arrival. The runtime directory has to be redirected before a
 * catcher is built, because the constructor looks up the socket path at once. Destruction raises
 * the stop flag, stops the server and joins the worker, in that order.
 */
#include "TraceCatcher.h"

#include "platform/trace/TraceWindowServer.h"
#include "trace/TraceRecord.h"

#include <condition_variable>

// The parts keep only the clock's address, so the caller's clock must outlive them.
platform::TraceWindowParts CountingSender(const platform::Clock& pauseClock) {
    return {.timeout = std::chrono::seconds(5), .pauseClock = &pauseClock};
}

// On failure only wellFormed is changed; the other parsed fields keep what they held before.
bool ParseTraceRecord(const std::vector<std::uint8_t>& bytes, CaughtTrace& out) {
    TTraceFields fields;
    std::string why;
    out.wellFormed = ReadTraceRecord(bytes.data(), bytes.size(), fields, why);
    if (!out.wellFormed)
        return false;
    out.RecordLength = fields.RecordLength;
    out.CodeOffset = fields.CodeOffset;
    out.LineNumber = fields.LineNumber;
    const std::uint16_t* u = fields.UtcTime;
    out.UtcTime = {u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7]};
    out.Level = fields.Level;
    out.Location = std::move(fields.Location);
    out.MessageText = std::move(fields.MessageText);
    return true;
}

// A variable that was set but empty differs from one that was not set, so both facts are saved for
// the destructor.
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
    std::atomic<Mode> mode;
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
            // A failed accept leads back to the loop test, which is how the worker notices that
            // stopping was raised.
            if (conn < 0)
                continue;
            platform::TraceMessage message;
            const auto result =
                platform::TraceWindowServer::ReadMessage(conn, message, std::chrono::seconds(10));
            // Bytes that do not parse are stored too, with wellFormed false; only a Closed result
            // leaves no record.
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
                // Only the worker touches this list, so it needs no lock.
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
            platform::TraceWindowServer::ListenResult::Ok &&
        mode != Mode::Stalled)
        impl_->worker = std::thread([this] { impl_->run(); });
}

void TraceCatcher::Resume() {
    impl_->mode = Mode::Answer;
    // Assigning to a std::thread that is still joinable would end the program, so a worker is
    // started only where none runs.
    if (impl_->server.IsListening() && !impl_->worker.joinable())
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
    // The count is of records now in the list, so Clear starts it again from zero.
    return impl_->arrived.wait_for(lock, timeout, [&] { return impl_->records.size() >= count; });
}
