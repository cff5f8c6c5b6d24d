/*
 * Runs Qt's event loop by hand: WaitUntil takes turns testing done, dispatching events and idling
 * on the clock.
 */
#include "platform/os/EventWait.h"

#include "platform/os/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace platform {

void ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool WaitUntil(const std::function<bool()>& done, double deadline, Clock& clock) {
    while (!done()) {
        if (clock.Now() > deadline)
            return false;
        ProcessMessages();
        // The events just dispatched may have satisfied done; idling then would block for nothing.
        if (done())
            return true;
        clock.Idle(deadline);
    }
    return true;
}

} // namespace platform
