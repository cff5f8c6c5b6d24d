#include "LineNoise.h"

#include <algorithm>

namespace gemsim {

namespace {
constexpr std::int64_t GranuleMs = 10; // noise goes out in blocks of this much line time
}

LineNoise::LineNoise(int bytesPerSecond, std::int64_t durationMs, std::int64_t startMs,
                     unsigned seed)
    : rate_(std::max(bytesPerSecond, 0)), startMs_(startMs),
      endMs_(durationMs > 0 ? startMs + durationMs : -1), lastTakeMs_(startMs), random_(seed) {}

std::int64_t LineNoise::DueBy(std::int64_t nowMs) const {
    if (endMs_ >= 0)
        nowMs = std::min(nowMs, endMs_);
    return std::max<std::int64_t>(0, nowMs - startMs_) * rate_ / 1000;
}

LineNoise::Bytes LineNoise::Take(std::int64_t nowMs) {
    Bytes out;
    lastTakeMs_ = nowMs;
    for (const std::int64_t due = DueBy(nowMs); sent_ < due; ++sent_) {
        auto b = static_cast<std::uint8_t>(random_());
        if ((b & 0x0F) == 4)
            b ^= 0x01;
        out.push_back(b);
    }
    return out;
}

std::int64_t LineNoise::NextEventMs() const {
    if (rate_ == 0 || (endMs_ >= 0 && sent_ >= DueBy(endMs_)))
        return -1;
    // The moment the next byte is due, rounded up to the millisecond.
    const std::int64_t nextByteMs = startMs_ + ((sent_ + 1) * 1000 + rate_ - 1) / rate_;
    return std::max(nextByteMs, lastTakeMs_ + GranuleMs);
}

} // namespace gemsim
