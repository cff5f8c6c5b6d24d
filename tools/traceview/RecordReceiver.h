#pragma once
// Takes the senders' records on a thread of its own: accepts, reads the
// record, queues it and answers, one sender after the other, so a sender
// waits only for its record to be read, never for the window to paint or
// the user to scroll. The window takes the queued records in the order they
// came. The sender still waits for the answer: the hand-over stays
// synchronous.
//
// The records are queued as bytes in two buffers that the threads hand back
// and forth and that keep their capacity, so neither thread allocates or
// frees memory per record that the other one allocated. Blocks made on one
// thread and freed on the other kept the viewer's memory growing in a flood
// even with its rows capped: the allocator reuses a block for the thread
// that freed it, and the receiving thread's heap grew to make up for them.
// For the same reason the window is woken through a pipe, not an event.
#include "platform/trace/TraceWindowServer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace traceview {

// Records queued one after another: their fields, and their bytes in one buffer.
struct ReceivedRecords {
    struct Record {
        platform::TraceWindowServer::ReadResult result{};
        std::uint64_t wParam = 0;
        std::uint32_t cbData = 0; // what the header announced
        std::size_t offset = 0;   // its bytes read: bytes[offset, offset + size)
        std::size_t size = 0;
        std::string why; // what was wrong with a malformed one
    };

    std::vector<Record> records;
    std::vector<std::uint8_t> bytes;

    std::span<const std::uint8_t> BytesOf(const Record& record) const {
        return {bytes.data() + record.offset, record.size};
    }
    // Empties both buffers and keeps their capacity.
    void Clear() {
        records.clear();
        bytes.clear();
    }
};

class RecordReceiver {
public:
    explicit RecordReceiver(platform::TraceWindowServer& server);
    // Stops taking records; a sender being read is finished first.
    ~RecordReceiver();
    RecordReceiver(const RecordReceiver&) = delete;
    RecordReceiver& operator=(const RecordReceiver&) = delete;

    // Readable while records wait for TakeAll(): the window watches it. A
    // byte on a pipe wakes the window without the receiving thread making an
    // event object for the other thread to free.
    int WakeFd() const { return wake_[0]; }

    // The records queued since the last call, oldest first. Called from one
    // thread only; what it returns holds until the next call.
    const ReceivedRecords& TakeAll();

private:
    void run();

    platform::TraceWindowServer& server_;
    int wake_[2] = {-1, -1}; // written when a record is queued while the queue was empty
    std::mutex mutex_;
    ReceivedRecords queue_; // filled by the receiving thread, under mutex_
    ReceivedRecords taken_; // the caller's of TakeAll
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace traceview
