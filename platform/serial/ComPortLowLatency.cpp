#include "platform/serial/ComPortLowLatency.h"

namespace platform {

LowLatency::LowLatency(SerialDriverFlags& Driver, std::intptr_t Handle)
    : driver_(Driver), handle_(Handle) {
    const std::optional<int> flags = driver_.Get(handle_);
    if (!flags || (*flags & LowLatencyFlag))
        return; // nothing to ask, or already so
    turnedOn_ = driver_.Set(handle_, *flags | LowLatencyFlag);
}

void LowLatency::Restore() {
    if (!turnedOn_)
        return;
    turnedOn_ = false;
    // A device that went away refuses; there is nothing left to give back to.
    if (const std::optional<int> flags = driver_.Get(handle_))
        driver_.Set(handle_, *flags & ~LowLatencyFlag);
}

} // namespace platform
