// The port held by the device itself, on Windows: the port is opened without
// sharing, which the system already keeps for the device under every name.
#include "platform/serial/ComPortLock.h"

namespace platform {

ComDeviceLock::ComDeviceLock(const std::string&) : held_(true) {}

ComDeviceLock::~ComDeviceLock() = default;

// Qt SerialPort keeps no lock file on Windows.
ComDeviceAlias::ComDeviceAlias(const std::string&) {}

ComDeviceAlias::~ComDeviceAlias() = default;

std::optional<TPortHolder> ComDeviceHolder(const std::string&) {
    return std::nullopt;
}

} // namespace platform
