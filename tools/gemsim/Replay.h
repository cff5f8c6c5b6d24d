#pragma once
// gemsim --replay: the converter and the modules played from a capture. Each
// request frame that comes in gets what the capture recorded for it: the k-th
// time a request is seen, what came back the k-th time it was written (the
// last recorded repeats after that), the echo at once when there was one and
// the answer frames after their recorded delays. A request the capture never
// saw gets its echo (none when the capture had no echo at all) and no
// answer, and is counted.
#include "CaptureFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gemsim {

class Replay {
public:
    // Log lines: a direction ("RX", "TX") and the frame's bytes.
    using FrameLog = std::function<void(const char* direction, const Bytes& frame)>;

    // replyDelayMs: every answer after this many milliseconds instead of its recorded delay.
    Replay(Capture capture, std::optional<std::int64_t> replyDelayMs, FrameLog log);

    // Bytes the tester wrote. Returns what goes back at once: the echo.
    Bytes OnInput(const std::uint8_t* data, std::size_t count, std::int64_t nowMs);
    // Answers whose delay has passed.
    Bytes TakeDue(std::int64_t nowMs);
    // Earliest moment at which TakeDue has work; -1 for none.
    std::int64_t NextEventMs() const;

    struct Unmatched {
        Bytes request;
        int times;
    };
    struct Unused {
        Bytes request;
        int line; // of the request in the capture
        int time; // its k-th time there, from 1
    };
    // Requests the capture does not hold.
    std::vector<Unmatched> UnmatchedRequests() const;
    // Recorded exchanges that were never played, leaving out repeats of the
    // last one played (a keep-alive sent once less).
    std::vector<Unused> UnusedAnswers() const;
    int Answered() const { return answered_; }
    // What the run came to, one line each, for the end of gemsim's run.
    std::string Summary() const;

private:
    void OnFrame(const Bytes& frame, std::int64_t nowMs, Bytes& echo);

    Capture capture_;
    std::optional<std::int64_t> replyDelayMs_;
    FrameLog log_;
    std::map<Bytes, int, BytesLess> seen_;      // requests of the capture, times seen
    std::map<Bytes, int, BytesLess> unmatched_; // requests not in it, times seen
    int answered_ = 0;
    std::uint8_t input_[32] = {}; // never more than one frame plus one byte is held
    int inputLength_ = 0;
    std::multimap<std::int64_t, Bytes> pending_; // in order of their time, then of arrival
};

} // namespace gemsim
