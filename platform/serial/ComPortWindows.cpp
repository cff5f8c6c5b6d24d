// The device behind a port name on Windows: the name itself.
#include "platform/serial/ComPort.h"

namespace platform {

std::string ComDevicePath(const std::string& name) {
    return name;
}

} // namespace platform
