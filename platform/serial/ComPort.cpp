#include "platform/serial/ComPort.h"

#include "platform/serial/SerialComPort.h"

namespace platform {

// ComDevicePath: one file per OS (ComDevicePathPosix.cpp, ComDevicePathWindows.cpp).

std::unique_ptr<ComPort> OpenComPort(const std::string& name) {
    return OpenSerialComPort(ComDevicePath(name));
}

} // namespace platform
