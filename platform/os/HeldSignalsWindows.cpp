/*
 * Holds no signals: creating and destroying the object does nothing.
 */
#include "platform/os/HeldSignals.h"

namespace platform {

THeldSignals::THeldSignals() = default;
THeldSignals::~THeldSignals() = default;

int THeldSignals::Held() {
    return 0;
}

} // namespace platform
