#include "tools/traceview/RecordReceiver.h"

#include <chrono>

namespace traceview {

namespace {
// The sender writes its record at once; a short bound keeps a stuck one from
// holding up the senders behind it.
constexpr std::chrono::seconds ReadLimit{1};
// Stop() wakes a waiting Accept at once; the bound only matters where two
// windows share a server and one of them took the other's wake-up.
constexpr std::chrono::milliseconds AcceptLimit{200};
// After Accept fails early for another reason (out of descriptors, say), the
// next try waits this long instead of spinning.
constexpr std::chrono::milliseconds RetryAfterFailure{10};
} // namespace

RecordReceiver::RecordReceiver(platform::TraceWindowServer& server, std::function<void()> arrived)
    : server_(server), arrived_(std::move(arrived)), thread_([this] { run(); }) {}

RecordReceiver::~RecordReceiver() {
    stopping_ = true;
    server_.Stop();
    thread_.join();
}

std::vector<RecordReceiver::Received> RecordReceiver::TakeAll() {
    std::lock_guard lock(mutex_);
    std::vector<Received> taken;
    taken.swap(queue_);
    return taken;
}

void RecordReceiver::run() {
    while (!stopping_) {
        const auto start = std::chrono::steady_clock::now();
        const int conn = server_.Accept(AcceptLimit);
        if (conn < 0) {
            if (!stopping_ && std::chrono::steady_clock::now() - start < AcceptLimit)
                std::this_thread::sleep_for(RetryAfterFailure);
            continue;
        }
        Received received;
        received.result =
            platform::TraceWindowServer::ReadMessage(conn, received.message, ReadLimit,
                                                     &received.why);
        bool wasEmpty = false;
        if (received.result != platform::TraceWindowServer::ReadResult::Closed) {
            std::lock_guard lock(mutex_);
            wasEmpty = queue_.empty();
            queue_.push_back(std::move(received));
        }
        // The record is queued: the sender goes on while the window adds it.
        platform::TraceWindowServer::Answer(conn);
        platform::TraceWindowServer::CloseConnection(conn);
        if (wasEmpty)
            arrived_();
    }
}

} // namespace traceview
