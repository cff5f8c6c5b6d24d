#include "CaptureFile.h"

#include "buslink/Frame.h"
#include "platform/serial/CaptureFormat.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace gemsim {

namespace {

// Two numberings are in use: number counts all lines of the file, notes and blank ones included,
// while the entry values below count one session's data lines from 0.
struct DataLine {
    int number;
    double seconds;
};

// The bytes of one direction of a session, each with the data line it came in.
struct Stream {
    Bytes bytes;
    // Grows in step with bytes, one element for each, so a frame found at offset n came in with
    // line entry[n].
    std::vector<std::size_t> entry; // index into the session's data lines
};

struct FoundFrame {
    Bytes bytes;
    std::size_t entry; // where its first byte came in
};

// The frames of a byte stream by the link's frame rule; a byte that starts no
// frame, or a frame cut off at the end, is skipped.
std::vector<FoundFrame> FramesOf(const Stream& stream) {
    std::vector<FoundFrame> frames;
    const Bytes& b = stream.bytes;
    std::size_t at = 0;
    while (at < b.size()) {
        int length = 0;
        if (buslink::CheckFrame(b.data() + at, b.size() - at, length) !=
            buslink::TFrameCheck::Frame) {
            ++at;
            continue;
        }
        const auto first = b.begin() + static_cast<std::ptrdiff_t>(at);
        frames.push_back({Bytes(first, first + length), stream.entry[at]});
        at += static_cast<std::size_t>(length);
    }
    return frames;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Takes plain decimals such as 12 or 0.011873. The characters are checked first because strtod
// alone would also accept signs, exponents, hex and "inf".
bool ParseSeconds(const std::string& text, double& seconds) {
    std::size_t digits = 0, dots = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++dots;
        else
            return false;
    }
    // The digit count is tested first, so front() and back() are not reached with an empty text.
    if (digits == 0 || dots > 1 || text.front() == '.' || text.back() == '.')
        return false;
    seconds = std::strtod(text.c_str(), nullptr);
    // A very long row of digits overflows to infinity and is refused here.
    return std::isfinite(seconds);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One session's lines, made into exchanges.
class Session {
public:
    void Add(int number, double seconds, char direction, const Bytes& bytes) {
        const std::size_t entry = lines_.size();
        lines_.push_back({number, seconds});
        Stream& stream = direction == captureformat::Written ? written_ : read_;
        for (std::uint8_t b : bytes) {
            stream.bytes.push_back(b);
            stream.entry.push_back(entry);
        }
    }

    void Finish(Capture& capture) {
        const std::vector<FoundFrame> requests = FramesOf(written_);
        const std::vector<FoundFrame> frames = FramesOf(read_);
        std::size_t next = 0; // the first frame read not yet given to a request
        // Frames read before the first request answer nothing that was asked.
        while (next < frames.size() && !requests.empty() && frames[next].entry < requests[0].entry)
            ++next;
        for (std::size_t r = 0; r < requests.size(); ++r) {
            const FoundFrame& request = requests[r];
            const std::size_t until =
                r + 1 < requests.size() ? requests[r + 1].entry : lines_.size();
            RecordedExchange exchange;
            exchange.line = lines_[request.entry].number;
            const double sent = lines_[request.entry].seconds;
            for (; next < frames.size() && frames[next].entry < until; ++next) {
                const FoundFrame& frame = frames[next];
                if (!exchange.echo && frame.bytes == request.bytes) {
                    exchange.echo = true;
                    continue;
                }
                const double after = lines_[frame.entry].seconds - sent;
                // Far beyond any session, but still a number of milliseconds.
                const double delay = std::clamp(after, 0.0, 1.0e15);
                exchange.answer.push_back(
                    {frame.bytes, static_cast<std::int64_t>(std::llround(delay * 1000.0))});
            }
            capture.anyEcho = capture.anyEcho || exchange.echo;
            capture.requests[request.bytes].push_back(std::move(exchange));
            ++capture.requestCount;
        }
        *this = Session();
    }

    double LastSeconds() const { return lines_.empty() ? 0.0 : lines_.back().seconds; }
    bool Empty() const { return lines_.empty(); }

private:
    std::vector<DataLine> lines_;
    Stream written_;
    Stream read_;
};

} // namespace

// The line number is left out as well as the delays, but the order of the answer frames counts.
bool RecordedExchange::SameAs(const RecordedExchange& other) const {
    if (echo != other.echo || answer.size() != other.answer.size())
        return false;
    for (std::size_t i = 0; i < answer.size(); ++i)
        if (answer[i].bytes != other.answer[i].bytes)
            return false;
    return true;
}

std::string HexText(const Bytes& bytes) {
    std::string text;
    // Two digits and the closing zero need three of these.
    char pair[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(bytes[i]));
        text += i ? " " : "";
        text += pair;
    }
    return text;
}

std::optional<Capture> ParseCapture(const std::string& text, std::string& error) {
    Capture capture;
    Session session;
    bool inSession = false;
    int number = 0;
    const auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        if (words.size() >= 2 && words[0] == std::string(1, captureformat::NoteMark) &&
            words[1] == captureformat::FormatName) {
            if (words.size() != 3 || words[2] != std::to_string(captureformat::FormatVersion))
                return fail("\"" + line + "\": this gemsim reads \"" + captureformat::HeaderText() +
                            "\" only");
            session.Finish(capture);
            inSession = true;
            continue;
        }
        if (!inSession)
            return fail("not a capture: it must begin with \"" + captureformat::HeaderText() + "\"");
        if (line[line.find_first_not_of(" \t")] == captureformat::NoteMark)
            continue; // a note
        double seconds = 0;
        if (!ParseSeconds(words[0], seconds))
            return fail("\"" + words[0] + "\" is not a time in seconds");
        if (!session.Empty() && seconds < session.LastSeconds())
            return fail("the time " + words[0] + " is before the time of the line before it");
        const std::string written(1, captureformat::Written), read(1, captureformat::Read);
        if (words.size() < 2 || (words[1] != written && words[1] != read))
            return fail(words.size() < 2
                            ? std::string("no direction (T or R) after the time")
                            : "\"" + words[1] + "\" is neither T (written) nor R (read)");
        if (words.size() < 3)
            return fail("no bytes after " + words[1]);
        Bytes bytes;
        for (std::size_t i = 2; i < words.size(); ++i) {
            const std::string& w = words[i];
            if (w.size() != 2 || HexDigit(w[0]) < 0 || HexDigit(w[1]) < 0)
                return fail("\"" + w + "\" is not a byte in hex (two digits)");
            bytes.push_back(static_cast<std::uint8_t>(HexDigit(w[0]) * 16 + HexDigit(w[1])));
        }
        session.Add(number, seconds, words[1][0], bytes);
    }
    if (!inSession) {
        number = std::max(number, 1);
        return fail("not a capture: it must begin with \"" + captureformat::HeaderText() + "\"");
    }
    session.Finish(capture);
    return capture;
}

} // namespace gemsim
