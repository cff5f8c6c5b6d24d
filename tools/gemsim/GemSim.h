#pragma once
// The converter and the GEM, without the pseudo-terminal: bytes in, bytes out,
// with time passed in by the caller (milliseconds of a monotonic clock).
#include "Options.h"
#include "buslink/GemProtocol.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

struct TBusMessage;

namespace gemsim {

constexpr std::int64_t DiagnosticHoldMs = 5000; // without a frame the GEM leaves diagnostic mode

class GemSim {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Log lines: a direction ("RX", "TX") and the frame's bytes.
    using FrameLog = std::function<void(const char* direction, const Bytes& frame)>;
    // Called with the flag bytes after every change.
    using FlagsChanged = std::function<void(const std::array<std::uint8_t, 5>&)>;

    GemSim(const Options& options, FrameLog log, FlagsChanged changed);
    // Lines that are no frame: a request ignored, and why.
    void SetNoteLog(std::function<void(const std::string&)> note) { note_ = std::move(note); }

    // Bytes the tester wrote. Returns what goes back at once: the echo (and noise).
    Bytes OnInput(const std::uint8_t* data, size_t count, std::int64_t nowMs);
    // Answers whose delay has passed.
    Bytes TakeDue(std::int64_t nowMs);
    // Leaves diagnostic mode when no frame came for too long.
    void Tick(std::int64_t nowMs);
    // Earliest moment at which TakeDue or Tick has work; -1 for none.
    std::int64_t NextEventMs() const;

    bool Diagnostic() const { return diagnostic_; }
    const std::array<std::uint8_t, 5>& Flags() const { return flags_; }

private:
    void OnFrame(const TBusMessage& frame, std::int64_t nowMs);
    void Answer(const TBusMessage& request, std::initializer_list<std::uint8_t> data,
                std::int64_t nowMs);
    bool Chance(double rate);
    void AddNoise(Bytes& out);

    Options options_;
    FrameLog log_;
    FlagsChanged changed_;
    std::array<std::uint8_t, 5> flags_;
    bool diagnostic_ = false;
    std::int64_t lastFrameMs_ = 0;
    std::int64_t lastAnswerMs_ = -1; // when the last answer went out; -1 before the first
    std::function<void(const std::string&)> note_;
    std::uint8_t input_[32] = {}; // never more than one frame plus one byte is held
    int inputLength_ = 0;
    struct Pending {
        std::int64_t dueMs;
        Bytes bytes;
    };
    std::deque<Pending> pending_;
    std::mt19937 random_;
};

} // namespace gemsim
