#pragma once
// A clock moved by hand, for the link and the wait: it stands still until the
// test moves it, and a wait with nothing to do runs the test's idle step.
#include "platform/os/Clock.h"

#include <functional>

class ManualClock final : public platform::Clock {
public:
    explicit ManualClock(double start = 45658.5) : now_(start) {} // 1 January 2025, noon

    double Now() const override { return now_; }
    void Set(double days) { now_ = days; }
    void AdvanceMs(double ms) { now_ += ms / platform::MsPerDay; }

    // What a blocking wait does, under this clock, whenever it would block:
    // typically move the clock and run one poll cycle. Without a step the
    // wait jumps the clock to just past its deadline.
    void SetIdleStep(std::function<void()> step) { idleStep_ = std::move(step); }
    void Idle(double deadline) override;

private:
    double now_;
    std::function<void()> idleStep_;
};
