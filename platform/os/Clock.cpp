#include "platform/os/Clock.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cmath>

namespace platform {

namespace {

double wallClockDays() {
    const QDateTime local = QDateTime::currentDateTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
    // Noon is 43200000 / 86400000 = 0.5, so noon on 1 January 1900 gives 2.5.
    return static_cast<double>(days) + local.time().msecsSinceStartOfDay() / MsPerDay;
}

class MonotonicClock final : public Clock {
public:
    MonotonicClock() { elapsed_.start(); }

    double Now() const override {
        // To the microsecond: a span counted in whole milliseconds can come
        // out nearly one short (a 55 ms gap kept as 54.1).
        return start_ + static_cast<double>(elapsed_.nsecsElapsed()) / 1e6 / MsPerDay;
    }

    void Idle(double deadline) override {
        const double remainingMs = (deadline - Now()) * MsPerDay;
        if (remainingMs < 0)
            return;
        QTimer wake; // only there to end the blocking pass at the deadline
        wake.setSingleShot(true);
        // Rounded up with 1 ms to spare, so the timer is not set short of the deadline: 2.3 ms
        // left gives 4.
        wake.start(static_cast<int>(std::ceil(remainingMs)) + 1);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    double start_ = wallClockDays();
    QElapsedTimer elapsed_;
};

} // namespace

Clock& SystemClock() {
    static MonotonicClock clock;
    return clock;
}

} // namespace platform
