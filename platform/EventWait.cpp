/*
 * Runs the Qt event loop until a condition holds or a deadline passes. A condition that already
 * holds wins over a deadline that has passed, because it is tested first in each round.
 */
#include "platform/EventWait.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cmath>

namespace platform {

void ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WaitUntil(const std::function<bool()>& done, double deadline) {
    QTimer wake; // only there to end a blocking pass at the deadline
    wake.setSingleShot(true);
    while (!done()) {
        const double now = Now();
        if (now > deadline)
            return false;
        ProcessMessages();
        if (done())
            return true;
        if (ManualClock* manual = ManualClock::Current()) {
            if (manual->IdleStep()) {
                // The step has to advance the clock or make done() true in the end, or this loop
                // does not finish.
                manual->IdleStep()();
            } else if (Now() <= deadline) {
                // Only a time strictly after the deadline ends the wait, hence the next larger
                // double.
                manual->Set(std::nextafter(deadline, deadline + 1.0));
            }
            continue;
        }
        const double remainingMs = (deadline - Now()) * MsPerDay;
        if (remainingMs < 0)
            continue;
        // Rounded up with 1 ms to spare, so 2.3 ms left gives a 4 ms timer.
        wake.start(static_cast<int>(std::ceil(remainingMs)) + 1);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace platform
