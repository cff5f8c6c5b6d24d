// The device behind a port name on Windows.
#include "platform/serial/ComPort.h"

#include <cstdlib>

namespace platform {

// "COM1" to "COM9" open as they stand; from COM10 on the system knows the
// port only in the device namespace, "\\.\COM10".
std::string ComDevicePath(const std::string& name) {
    if (name.size() > 4 && name.compare(0, 3, "COM") == 0) {
        char* end = nullptr;
        const long number = std::strtol(name.c_str() + 3, &end, 10);
        if (*end == '\0' && number >= 10)
            return "\\\\.\\" + name;
    }
    return name;
}

} // namespace platform
