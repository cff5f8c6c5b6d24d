#include "Replay.h"

#include <algorithm>
#include <limits>

#include "buslink/Frame.h"

namespace gemsim {

namespace {

// The last two digits are tested first, so 11 to 13 keep "th": 111 gives "111th", while 121 gives
// "121st".
std::string Ordinal(int n) {
    const int tens = n % 100;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : n % 10 == 1              ? "st"
                         : n % 10 == 2              ? "nd"
                         : n % 10 == 3              ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

} // namespace

Replay::Replay(Capture capture, std::optional<std::int64_t> replyDelayMs, FrameLog log)
    : capture_(std::move(capture)), replyDelayMs_(replyDelayMs), log_(std::move(log)) {}

Bytes Replay::OnInput(const std::uint8_t* data, std::size_t count, std::int64_t nowMs) {
    Bytes echo;
    for (std::size_t i = 0; i < count; ++i) {
        input_[inputLength_++] = data[i];
        TBusMessage frame;
        for (;;) {
            const int before = inputLength_;
            // Copied before the call because ExtractFrame takes the frame out of input_; the drop
            // in inputLength_ is the frame's length. With 9 bytes before and 1 after, the first 8
            // are the frame.
            Bytes bytes(input_, input_ + inputLength_);
            const buslink::TExtract r = buslink::ExtractFrame(input_, inputLength_, frame);
            if (r == buslink::TExtract::NoFrame)
                break;
            if (r == buslink::TExtract::Frame) {
                bytes.resize(static_cast<std::size_t>(before - inputLength_));
                OnFrame(bytes, nowMs, echo);
            }
        }
    }
    return echo;
}

void Replay::OnFrame(const Bytes& frame, std::int64_t nowMs, Bytes& echo) {
    if (log_)
        log_("RX", frame);
    const auto recorded = capture_.requests.find(frame);
    if (recorded == capture_.requests.end()) {
        ++unmatched_[frame];
        if (capture_.anyEcho)
            echo.insert(echo.end(), frame.begin(), frame.end());
        return;
    }
    const std::vector<RecordedExchange>& times = recorded->second;
    const int k = seen_[frame]++;
    const RecordedExchange& exchange = times[std::min<std::size_t>(k, times.size() - 1)];
    if (exchange.echo)
        echo.insert(echo.end(), frame.begin(), frame.end());
    for (const RecordedFrame& answer : exchange.answer) {
        // Recorded delays of any length, weeks included; one beyond the
        // clock's range is due never.
        const std::int64_t delay = std::max<std::int64_t>(0, replyDelayMs_.value_or(answer.delayMs));
        const std::int64_t due = delay > std::numeric_limits<std::int64_t>::max() - nowMs
                                     ? std::numeric_limits<std::int64_t>::max()
                                     : nowMs + delay;
        pending_.emplace(due, answer.bytes);
    }
    ++answered_;
}

Bytes Replay::TakeDue(std::int64_t nowMs) {
    Bytes out;
    while (!pending_.empty() && pending_.begin()->first <= nowMs) {
        if (log_)
            log_("TX", pending_.begin()->second);
        out.insert(out.end(), pending_.begin()->second.begin(), pending_.begin()->second.end());
        pending_.erase(pending_.begin());
    }
    return out;
}

std::int64_t Replay::NextEventMs() const {
    return pending_.empty() ? -1 : pending_.begin()->first;
}

std::vector<Replay::Unmatched> Replay::UnmatchedRequests() const {
    std::vector<Unmatched> list;
    for (const auto& [request, times] : unmatched_)
        list.push_back({request, times});
    return list;
}

std::vector<Replay::Unused> Replay::UnusedAnswers() const {
    std::vector<Unused> list;
    for (const auto& [request, times] : capture_.requests) {
        const auto seen = seen_.find(request);
        const std::size_t played = seen == seen_.end() ? 0 : static_cast<std::size_t>(seen->second);
        // With A, A, B recorded and one played, the second A is skipped and B is listed as time 3.
        // When played reaches times.size() or passes it, nothing is listed.
        for (std::size_t k = played; k < times.size(); ++k) {
            if (played > 0 && times[k].SameAs(times[played - 1]))
                continue; // what the last one played would have given again
            list.push_back({request, times[k].line, static_cast<int>(k + 1)});
        }
    }
    return list;
}

std::string Replay::Summary() const {
    std::string text =
        "gemsim: replay: " + std::to_string(answered_) + " requests played from the capture";
    int unmatched = 0;
    for (const auto& [request, times] : unmatched_)
        unmatched += times;
    text += ", " + std::to_string(unmatched) + " not in it\n";
    for (const Unmatched& u : UnmatchedRequests())
        text += "gemsim: not in the capture (seen " + std::to_string(u.times) +
                (u.times == 1 ? " time" : " times") + "): " + HexText(u.request) + "\n";
    for (const Unused& u : UnusedAnswers())
        text += "gemsim: never played: line " + std::to_string(u.line) + ", the " +
                Ordinal(u.time) + " time of " + HexText(u.request) + "\n";
    return text;
}

} // namespace gemsim
