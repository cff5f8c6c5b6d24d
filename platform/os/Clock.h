#pragma once
// The clock of the link and its blocking wait, passed in so that tests move
// one by hand. Times are the local date and time as a day count: days since
// 30 December 1899, the time of day as the fraction.

namespace platform {

constexpr double MsPerDay = 86400000.0;

class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
    // What a blocking wait does while it has nothing to do: lets time pass
    // until an event may have arrived, at most until deadline.
    virtual void Idle(double deadline) = 0;
};

// The real clock: read from the wall clock once and then advanced with a
// monotonic clock, so setting the wall clock never stretches or shortens a
// span. Its Idle blocks in the event loop (no spinning), with a wake-up at the
// deadline.
Clock& SystemClock();

} // namespace platform
