#include "tools/traceview/RecordReceiver.h"

#include <chrono>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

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

RecordReceiver::RecordReceiver(platform::TraceWindowServer& server) : server_(server) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1; // no wake-ups: the window then looks on a timer
    thread_ = std::thread([this] { run(); });
}

RecordReceiver::~RecordReceiver() {
    stopping_ = true;
    server_.Stop();
    thread_.join();
    for (int fd : wake_)
        if (fd >= 0)
            ::close(fd);
}

const ReceivedRecords& RecordReceiver::TakeAll() {
    // Emptied before the queue is taken: a record queued after this wakes
    // the window again, one queued before is taken now.
    char drained[64];
    while (wake_[0] >= 0 && ::read(wake_[0], drained, sizeof drained) > 0) {
    }
    taken_.Clear();
    std::lock_guard lock(mutex_);
    std::swap(taken_, queue_);
    return taken_;
}

void RecordReceiver::run() {
    // One message read into again and again: its buffer keeps its capacity.
    platform::TraceMessage message;
    std::string why;
    while (!stopping_) {
        const auto start = std::chrono::steady_clock::now();
        const int conn = server_.Accept(AcceptLimit);
        if (conn < 0) {
            if (!stopping_ && std::chrono::steady_clock::now() - start < AcceptLimit)
                std::this_thread::sleep_for(RetryAfterFailure);
            continue;
        }
        why.clear();
        const auto result =
            platform::TraceWindowServer::ReadMessage(conn, message, ReadLimit, &why);
        bool wasEmpty = false;
        if (result != platform::TraceWindowServer::ReadResult::Closed) {
            std::lock_guard lock(mutex_);
            wasEmpty = queue_.records.empty();
            ReceivedRecords::Record& record = queue_.records.emplace_back();
            record.result = result;
            record.wParam = message.wParam;
            record.cbData = message.cbData;
            record.why = why;
            if (result == platform::TraceWindowServer::ReadResult::Ok) {
                record.offset = queue_.bytes.size();
                record.size = message.data.size();
                queue_.bytes.insert(queue_.bytes.end(), message.data.begin(), message.data.end());
            }
        }
        // The record is queued: the sender goes on while the window adds it.
        platform::TraceWindowServer::Answer(conn);
        platform::TraceWindowServer::CloseConnection(conn);
        if (wasEmpty && wake_[1] >= 0) {
            const char wake = 1;
            [[maybe_unused]] const ssize_t ignored = ::write(wake_[1], &wake, 1);
        }
    }
}

} // namespace traceview
