#include "platform/serial/ComPortLowLatency.h"

namespace platform {

LowLatency::LowLatency(SerialDriverFlags& Driver, std::intptr_t Handle)
    : FDriver(Driver), FHandle(Handle) {
    const std::optional<int> flags = FDriver.Get(FHandle);
    if (!flags || (*flags & LowLatencyFlag))
        return; // nothing to ask, or already so
    FTurnedOn = FDriver.Set(FHandle, *flags | LowLatencyFlag);
}

void LowLatency::Restore() {
    if (!FTurnedOn)
        return;
    FTurnedOn = false;
    // A device that went away refuses; there is nothing left to give back to.
    if (const std::optional<int> flags = FDriver.Get(FHandle))
        FDriver.Set(FHandle, *flags & ~LowLatencyFlag);
}

} // namespace platform
