#pragma once
// Takes the senders' records on a thread of its own: accepts, reads the
// record, queues it and answers, one sender after the other, so a sender
// waits only for its record to be read, never for the window to paint or
// the user to scroll. The window takes the queued records in the order they
// came. The sender still waits for the answer: the hand-over stays
// synchronous.
#include "platform/trace/TraceWindowServer.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace traceview {

class RecordReceiver {
public:
    struct Received {
        platform::TraceWindowServer::ReadResult result;
        platform::TraceMessage message;
        std::string why; // what was wrong with a malformed one
    };

    // arrived runs on the receiving thread when a record is queued while the
    // queue was empty; it must only schedule TakeAll() on the window's thread.
    RecordReceiver(platform::TraceWindowServer& server, std::function<void()> arrived);
    // Stops taking records; a sender being read is finished first.
    ~RecordReceiver();
    RecordReceiver(const RecordReceiver&) = delete;
    RecordReceiver& operator=(const RecordReceiver&) = delete;

    // The records queued since the last call, oldest first.
    std::vector<Received> TakeAll();

private:
    void run();

    platform::TraceWindowServer& server_;
    std::function<void()> arrived_;
    std::mutex mutex_;
    std::vector<Received> queue_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace traceview
