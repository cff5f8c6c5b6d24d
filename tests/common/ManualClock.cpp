/*
 * Runs the idle step or moves time one representable value past the deadline.
 */
#include "tests/common/ManualClock.h"

#include <cmath>

void ManualClock::Idle(double deadline) {
    if (idleStep_)
        idleStep_();
    else if (now_ <= deadline)
        now_ = std::nextafter(deadline, deadline + 1.0);
}
