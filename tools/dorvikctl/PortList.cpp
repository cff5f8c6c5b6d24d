/*
 * Collects the machine's serial ports and lays them out as text. ListComPorts looks up the four
 * COM names, ListSerialDevices merges what Qt reports with the by-id links, and FormatPortList
 * joins the two lists. Both lists carry paths with their links followed by Resolved, and comparing
 * those paths is how a device is matched to the COM port that reaches it. Nothing here opens a
 * port.
 */
#include "tools/dorvikctl/PortList.h"

#include "platform/serial/ComPort.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace dorvikctl {

namespace fs = std::filesystem;

namespace {

// canonical fails for a path that does not exist; the path is then returned as given, so callers
// always have something to show and compare.
std::string Resolved(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    return error ? path : canonical.string();
}

// Pads to four digits, so 0x1a becomes "001a". The mask keeps the result to four digits, which the
// buffer holds with its end mark.
std::string Hex4(unsigned id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", id & 0xFFFFu);
    return text;
}

const char* StateText(DeviceState state) {
    switch (state) {
    case DeviceState::Missing:
        return "missing";
    case DeviceState::Present:
        return "present";
    case DeviceState::NoAccess:
        return "present, no read/write permission (the dialout group)";
    }
    return "";
}

std::string PaddedTo(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string DeviceText(const ComPortEntry& port) {
    return port.fromEnvironment ? port.device + " (DORVIK_" + port.name + ")" : port.device;
}

// A USB vendor id or a maker's name is enough to keep a /dev/ttyS* device. One dropped here can
// still be listed if a by-id link points at it.
bool IsReservedLegacyPort(const SerialDeviceEntry& device) {
    return device.device.rfind("/dev/ttyS", 0) == 0 && !device.vendorId &&
           device.manufacturer.empty();
}

} // namespace

// A link whose target is gone counts as Missing, since exists follows links. access asks only
// about permissions, so a port held by another program is still Present.
DeviceState StateOf(const std::string& path) {
    std::error_code error;
    if (!fs::exists(path, error))
        return DeviceState::Missing;
    return access(path.c_str(), R_OK | W_OK) == 0 ? DeviceState::Present : DeviceState::NoAccess;
}

std::vector<ComPortEntry> ListComPorts() {
    std::vector<ComPortEntry> ports;
    for (int n = 1; n <= 4; ++n) {
        ComPortEntry port;
        port.name = "COM" + std::to_string(n);
        port.device = platform::ComDevicePath(port.name);
        const char* named = std::getenv(("DORVIK_COM" + std::to_string(n)).c_str());
        // A variable that is set but empty does not count as naming a device.
        port.fromEnvironment = named && *named;
        port.resolved = Resolved(port.device);
        port.state = StateOf(port.device);
        ports.push_back(port);
    }
    return ports;
}

// The map is keyed by resolved path, so a device that Qt reports and a by-id link to it meet in
// one entry. Its order also gives the sorting by path.
std::vector<SerialDeviceEntry> ListSerialDevices(const std::string& byIdFolder) {
    std::map<std::string, SerialDeviceEntry> byDevice;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDeviceEntry device;
        device.device = Resolved(info.systemLocation().toStdString());
        if (info.hasVendorIdentifier())
            device.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            device.productId = info.productIdentifier();
        device.manufacturer = info.manufacturer().toStdString();
        device.description = info.description().toStdString();
        device.serialNumber = info.serialNumber().toStdString();
        if (IsReservedLegacyPort(device))
            continue;
        byDevice[device.device] = device;
    }

    std::error_code error;
    // With the error argument a folder that is missing gives an empty loop instead of an
    // exception; that is the case when no such links exist.
    for (const fs::directory_entry& link : fs::directory_iterator(byIdFolder, error)) {
        const std::string target = Resolved(link.path().string());
        // Creates the entry when Qt did not report the device, which then has links but no ids or
        // texts.
        SerialDeviceEntry& device = byDevice[target];
        device.device = target;
        device.byIdLinks.push_back(link.path().string());
    }

    std::vector<SerialDeviceEntry> devices;
    for (auto& [path, device] : byDevice) {
        // A folder is walked in no particular order, so the links are sorted to keep the listing
        // the same from run to run.
        std::sort(device.byIdLinks.begin(), device.byIdLinks.end());
        device.state = StateOf(path);
        devices.push_back(device);
    }
    return devices;
}

std::string FormatPortList(const std::vector<ComPortEntry>& comPorts,
                           const std::vector<SerialDeviceEntry>& others) {
    // The widest device text sets the column, so that the states line up below each other.
    std::size_t width = 0;
    for (const ComPortEntry& port : comPorts)
        width = std::max(width, DeviceText(port).size());

    std::string out = "COM ports (DORVIK_COM<n> maps COM<n> to another device):\n";
    for (const ComPortEntry& port : comPorts) {
        out += "  " + port.name + "  " + PaddedTo(DeviceText(port), width) + "  " +
               StateText(port.state);
        // Shown only when following links led elsewhere. A missing device has nothing to follow.
        if (port.state != DeviceState::Missing && port.resolved != port.device)
            out += ", is " + port.resolved;
        out += "\n";
    }

    out += "Other serial devices:\n";
    if (others.empty())
        out += "  none found\n";
    for (const SerialDeviceEntry& device : others) {
        out += "  " + device.device;
        // Several COM ports may reach one device, and each of them is named.
        for (const ComPortEntry& port : comPorts)
            if (port.state != DeviceState::Missing && port.resolved == device.device)
                out += " (" + port.name + ")";
        if (device.vendorId || device.productId)
            out += "  USB " + (device.vendorId ? Hex4(*device.vendorId) : "????") + ":" +
                   (device.productId ? Hex4(*device.productId) : "????");
        for (const std::string* text : {&device.manufacturer, &device.description})
            if (!text->empty())
                out += "  " + *text;
        if (!device.serialNumber.empty())
            out += "  serial " + device.serialNumber;
        // Only a state that needs attention is printed, so a usable device has no remark.
        if (device.state != DeviceState::Present)
            out += std::string("  ") + StateText(device.state);
        out += "\n";
        for (const std::string& link : device.byIdLinks)
            out += "      " + link + "\n";
    }
    out += "Pass a device with --port (a /dev/serial/by-id/ name stays the same across plugging),\n"
           "or map a COM port to it: DORVIK_COM2=/dev/ttyUSB0\n";
    return out;
}

std::string FormatPortList() {
    return FormatPortList(ListComPorts(), ListSerialDevices("/dev/serial/by-id"));
}

} // namespace dorvikctl
