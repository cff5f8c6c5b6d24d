#pragma once
// The local date and time as a day count: days since 30 December 1899, the
// time of day as the fraction. It is read from the wall clock once and then
// advances with a monotonic clock, so setting the wall clock never stretches
// or shortens a span. Tests install a ManualClock and move it by hand.
#include <functional>

namespace platform {

constexpr double MsPerDay = 86400000.0;

double Now();

class ManualClock {
public:
    explicit ManualClock(double start = 45658.5); // 1 January 2025, noon
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    double Now() const { return now_; }
    void Set(double days) { now_ = days; }
    void AdvanceMs(double ms) { now_ += ms / MsPerDay; }

    // What a blocking wait does, under this clock, whenever it would block:
    // typically move the clock and run one poll cycle. Without a step the
    // wait jumps the clock to its deadline.
    void SetIdleStep(std::function<void()> step) { idleStep_ = std::move(step); }
    const std::function<void()>& IdleStep() const { return idleStep_; }

    static ManualClock* Current();

private:
    double now_;
    std::function<void()> idleStep_;
    ManualClock* previous_;
};

} // namespace platform
