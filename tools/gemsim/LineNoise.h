#pragma once
// Noise on the converter's line at a steady byte rate, as a converter with a
// loose contact sends it. No noise byte can start a frame: its low nibble is never 4.
#include <cstdint>
#include <random>
#include <vector>

namespace gemsim {

class LineNoise {
public:
    using Bytes = std::vector<std::uint8_t>;

    // bytesPerSecond 0: no noise. durationMs 0: noise for ever, else only for
    // that long after startMs.
    LineNoise(int bytesPerSecond, std::int64_t durationMs, std::int64_t startMs, unsigned seed);

    // The noise due since the last call.
    Bytes Take(std::int64_t nowMs);
    // When Take has noise again (at most every 10 ms); -1 once the noise is over.
    std::int64_t NextEventMs() const;

private:
    std::int64_t DueBy(std::int64_t nowMs) const; // bytes due from the start to nowMs

    int rate_;
    std::int64_t startMs_;
    std::int64_t endMs_; // -1: never
    std::int64_t sent_ = 0;
    std::int64_t lastTakeMs_;
    std::mt19937 random_;
};

} // namespace gemsim
