/*
 * Opens a port through the newest installed override, which gets the name untranslated, or else
 * through the serial backend after turning the name into a device path. Overrides nest through a
 * shared pointer, so they must end in reverse order of creation.
 */
#include "platform/ComPort.h"

#include "platform/ComPortSerial.h"

#include <cstdlib>

namespace platform {

namespace {
ComPortOverride* currentOverride = nullptr;
} // namespace

std::string ComDevicePath(const std::string& name) {
#ifdef _WIN32
    return name;
#else
    // The size test keeps a bare "COM" out, which the digit search alone would accept.
    if (name.size() > 3 && name.compare(0, 3, "COM") == 0 &&
        name.find_first_not_of("0123456789", 3) == std::string::npos) {
        const std::string number = name.substr(3);
        const char* named = std::getenv(("DORVIK_COM" + number).c_str());
        if (named && *named)
            return named;
        const long n = std::strtol(number.c_str(), nullptr, 10);
        // Names count from 1 and ttyS devices from 0, so COM3 becomes /dev/ttyS2.
        return "/dev/ttyS" + std::to_string(n - 1);
    }
    return name;
#endif
}

std::unique_ptr<ComPort> OpenComPort(const std::string& name) {
    if (ComPortOverride* o = ComPortOverride::Current())
        return o->Open(name);
    return OpenSerialComPort(ComDevicePath(name));
}

ComPortOverride::ComPortOverride(ComPortOpener opener)
    : opener_(std::move(opener)), previous_(currentOverride) {
    currentOverride = this;
}

ComPortOverride::~ComPortOverride() {
    currentOverride = previous_;
}

ComPortOverride* ComPortOverride::Current() {
    return currentOverride;
}

} // namespace platform
