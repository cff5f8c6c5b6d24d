#include "PortList.h"

#include "platform/ComPort.h"

#include <filesystem>

// The COM ports only, until the full list with the USB devices replaces it.
std::string FormatPortList() {
    std::string out;
    for (int n = 1; n <= 4; ++n) {
        const std::string name = "COM" + std::to_string(n);
        const std::string device = platform::ComDevicePath(name);
        std::error_code ec;
        out += name + "\t" + device + "\t" +
               (std::filesystem::exists(device, ec) ? "present" : "missing") + "\n";
    }
    return out;
}
