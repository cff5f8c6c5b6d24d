#pragma once
// A capture of a bus session (dorvikctl --capture, DORVIK_CAPTURE; its text in
// platform/serial/CaptureFormat.h) read back as what the converter and the
// modules did: for every request frame the tester wrote, whether its echo came
// back and which frames answered it, how long after the request.
//
// The bytes read are taken as one stream per session, so a frame split over
// two reads is whole again; bytes that make no frame (line noise) are left out.
// The frames read after a request, up to the next one, belong to it: the first
// that equals the request is its echo, the others its answer.
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gemsim {

using Bytes = std::vector<std::uint8_t>;

// Frames as map keys: shorter first, then by their bytes. (The vector's own
// ordering sets off a false bounds warning of g++ 12.)
struct BytesLess {
    bool operator()(const Bytes& a, const Bytes& b) const {
        if (a.size() != b.size())
            return a.size() < b.size();
        return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
    }
};

struct RecordedFrame {
    Bytes bytes;
    std::int64_t delayMs = 0; // after the request
};

// One time a request was written, and what came back for it.
struct RecordedExchange {
    int line = 0; // the request's line in the file
    bool echo = false;
    std::vector<RecordedFrame> answer;

    // Echo and answer bytes alike (delays aside).
    bool SameAs(const RecordedExchange& other) const;
};

struct Capture {
    // Every request frame, each time it was written, in order.
    std::map<Bytes, std::vector<RecordedExchange>, BytesLess> requests;
    // Whether any request came back as an echo: the converter was there.
    bool anyEcho = false;
    int requestCount = 0;
};

// Reads a capture; nothing, with error "line N: why", when a line is not one
// of a capture.
std::optional<Capture> ParseCapture(const std::string& text, std::string& error);

// "44 52 F0 10 96".
std::string HexText(const Bytes& bytes);

} // namespace gemsim
