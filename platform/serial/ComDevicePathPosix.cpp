// The device behind a port name on POSIX systems.
#include "platform/serial/ComPort.h"

#include <cstdlib>

namespace platform {

std::string ComDevicePath(const std::string& name) {
    // At least one digit, and nothing but digits, must follow "COM": "COM" alone and "COM3x" are
    // returned unchanged, while "COM3" with no DORVIK_COM3 set becomes /dev/ttyS2.
    if (name.size() > 3 && name.compare(0, 3, "COM") == 0 &&
        name.find_first_not_of("0123456789", 3) == std::string::npos) {
        const std::string number = name.substr(3);
        const char* named = std::getenv(("DORVIK_COM" + number).c_str());
        if (named && *named)
            return named;
        const long n = std::strtol(number.c_str(), nullptr, 10);
        return "/dev/ttyS" + std::to_string(n - 1);
    }
    return name;
}

} // namespace platform
