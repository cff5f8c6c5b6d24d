/*
 * Answers the time from the newest living manual clock, or else from a start value plus elapsed
 * monotonic time. Manual clocks form a stack through a shared pointer, so they must be destroyed
 * in reverse order of creation.
 */
#include "platform/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>

namespace platform {

namespace {
ManualClock* currentManual = nullptr;

double wallClockDays() {
    const QDateTime local = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
    // At 18:00 the second term is 64800000 / 86400000, which adds 0.75 to the day number.
    return static_cast<double>(days) + local.time().msecsSinceStartOfDay() / MsPerDay;
}

struct MonotonicDays {
    double start = wallClockDays();
    QElapsedTimer elapsed;
    MonotonicDays() { elapsed.start(); }
    double Now() const { return start + static_cast<double>(elapsed.elapsed()) / MsPerDay; }
};
} // namespace

double Now() {
    if (currentManual)
        return currentManual->Now();
    static const MonotonicDays clock;
    return clock.Now();
}

ManualClock::ManualClock(double start) : now_(start), previous_(currentManual) {
    currentManual = this;
}

ManualClock::~ManualClock() {
    currentManual = previous_;
}

ManualClock* ManualClock::Current() {
    return currentManual;
}

} // namespace platform
