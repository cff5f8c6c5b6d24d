/*
 * Finds the serial ports of a Linux system and gives them as text or JSON. ListComPorts looks at
 * COM1..COM4, while ListSerialDevices merges the kernel's terminal folder with the by-id links.
 * Both resolve links to the real device path, and that shared form is what lets the listing match
 * a COM port to a device. The FormatPortList and PortListJson overloads without arguments gather
 * both lists first; those with arguments only lay out what they are given.
 */
#include "tools/dorvikctl/PortList.h"

#include "platform/serial/ComPort.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace dorvikctl {

namespace fs = std::filesystem;

namespace {

// A path that cannot be resolved, such as one that does not exist, comes back unchanged, so
// callers always have a name to show.
std::string Resolved(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    return error ? path : canonical.string();
}

// The mask keeps the result at four digits, which fit the buffer with the closing zero: 0x1a gives
// "001a".
std::string Hex4(unsigned id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", id & 0xFFFFu);
    return text;
}

// Each state as the listing shows it and as --json names it.
struct StateWords {
    DeviceState state;
    const char* shown;
    const char* key;
};
constexpr StateWords States[] = {
    {DeviceState::Missing, "missing", "missing"},
    {DeviceState::Present, "present", "present"},
    {DeviceState::NoAccess, "present, no read/write permission (the dialout group)", "no-access"},
    {DeviceState::NoHardware, "no hardware", "no-hardware"},
};

const StateWords& WordsOf(DeviceState state) {
    for (const StateWords& words : States)
        if (words.state == state)
            return words;
    // A state without a row is worded as the first one, so the Missing row has to stay at the top.
    return States[0];
}

const char* StateText(DeviceState state) {
    return WordsOf(state).shown;
}

// Counts bytes and never cuts: "/dev/ttyS0" has 10, so a width of 26 adds 16 spaces, and a longer
// text stays as it is.
std::string PaddedTo(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// A mapped port also names the variable behind it, as in "/dev/ttyUSB0 (DORVIK_COM2)".
std::string DeviceText(const ComPortEntry& port) {
    return port.fromEnvironment ? port.device + " (DORVIK_" + port.name + ")" : port.device;
}

// The first line of a small text file of the kernel's; empty when there is none.
std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The digits are checked first because stoul would throw on text without a number and would accept
// a number followed by other text. "0403" gives 0x403; an empty line or "0x0403" gives no id.
std::optional<unsigned> HexId(const fs::path& file) {
    const std::string text = FirstLine(file);
    if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return static_cast<unsigned>(std::stoul(text, nullptr, 16));
}

// A port the serial core registered with UART type 0 ("unknown"): the 8250
// driver reserves ttyS0..ttyS3 so, whether or not a UART answers there.
bool HasNoUart(const fs::path& ttyEntry) {
    return FirstLine(ttyEntry / "type") == "0";
}

// The USB device a terminal's device sits under: the first folder up its
// path that holds idVendor.
std::optional<fs::path> UsbDeviceOf(const fs::path& device) {
    fs::path folder = device;
    // Looks at the device's own folder and up to five above it, and stops early at the root. The
    // limit keeps the search near the device; without a match the device is listed without USB
    // details.
    for (int up = 0; up < 6 && folder.has_relative_path(); ++up, folder = folder.parent_path()) {
        std::error_code error;
        if (fs::exists(folder / "idVendor", error))
            return folder;
    }
    return std::nullopt;
}

} // namespace

// Goes by existence and permission only and does not open the device, so a port held by another
// program still counts as present.
DeviceState StateOf(const std::string& path) {
    std::error_code error;
    if (!fs::exists(path, error))
        return DeviceState::Missing;
    return access(path.c_str(), R_OK | W_OK) == 0 ? DeviceState::Present : DeviceState::NoAccess;
}

// The link is resolved first, since the kernel's entry goes by the real name: /dev/ttyS1 is looked
// up as ttyS1 in the terminal class folder. A device deeper down, such as /dev/pts/3, has another
// parent folder and is not taken for an empty port.
bool HasNoHardware(const std::string& device, const SystemFolders& where) {
    const fs::path resolved(Resolved(device));
    return resolved.parent_path() == where.dev &&
           HasNoUart(fs::path(where.ttyClass) / resolved.filename());
}

std::vector<ComPortEntry> ListComPorts(const SystemFolders& where) {
    std::vector<ComPortEntry> ports;
    for (int n = 1; n <= 4; ++n) {
        ComPortEntry port;
        port.name = "COM" + std::to_string(n);
        port.device = platform::ComDevicePath(port.name);
        const char* named = std::getenv(("DORVIK_COM" + std::to_string(n)).c_str());
        // A variable that is set but empty does not count as a mapping.
        port.fromEnvironment = named && *named;
        port.resolved = Resolved(port.device);
        port.state = StateOf(port.device);
        // Replaces both Present and NoAccess, because permission does not matter where there is no
        // UART. A missing device keeps its own state.
        if (port.state != DeviceState::Missing && HasNoHardware(port.device, where))
            port.state = DeviceState::NoHardware;
        ports.push_back(port);
    }
    return ports;
}

// Works in two passes over one map keyed by the resolved path: the kernel's terminals first, then
// the by-id links, which join the entry of the device they lead to. The map also keeps the result
// sorted by path. A folder that cannot be read gives an empty pass, not an exception.
std::vector<SerialDeviceEntry> ListSerialDevices(const SystemFolders& where) {
    std::map<std::string, SerialDeviceEntry> byDevice;
    std::error_code error;
    for (const fs::directory_entry& tty : fs::directory_iterator(where.ttyClass, error)) {
        const fs::path entry = tty.path();
        std::error_code linkError;
        // Virtual terminals, the console and the like have no device behind them.
        const fs::path device = fs::canonical(entry / "device", linkError);
        if (linkError || HasNoUart(entry))
            continue;
        SerialDeviceEntry found;
        found.device = Resolved((fs::path(where.dev) / entry.filename()).string());
        std::error_code driverError;
        // The driver entry is a link, and the last part of its target is the driver's name.
        found.driver = fs::canonical(device / "driver", driverError).filename().string();
        if (driverError)
            found.driver.clear();
        if (const std::optional<fs::path> usb = UsbDeviceOf(device)) {
            found.vendorId = HexId(*usb / "idVendor");
            found.productId = HexId(*usb / "idProduct");
            found.manufacturer = FirstLine(*usb / "manufacturer");
            found.description = FirstLine(*usb / "product");
            found.serialNumber = FirstLine(*usb / "serial");
        }
        byDevice[found.device] = found;
    }

    for (const fs::directory_entry& link : fs::directory_iterator(where.byId, error)) {
        const std::string target = Resolved(link.path().string());
        // Creates an entry when the first pass had none for this target, so such a device is still
        // listed, with its path and links only. A link whose target is gone resolves to itself and
        // ends up as missing.
        SerialDeviceEntry& device = byDevice[target];
        device.device = target;
        device.byIdLinks.push_back(link.path().string());
    }

    std::vector<SerialDeviceEntry> devices;
    for (auto& [path, device] : byDevice) {
        // A folder is read in no particular order, so the links are sorted to keep the output the
        // same from run to run.
        std::sort(device.byIdLinks.begin(), device.byIdLinks.end());
        device.state = StateOf(path);
        devices.push_back(device);
    }
    return devices;
}

std::vector<SerialDeviceEntry> ListSerialDevices(const std::string& byIdFolder) {
    SystemFolders where;
    where.byId = byIdFolder;
    return ListSerialDevices(where);
}

// Lays out the COM ports in aligned columns, so the widest device text is measured before the
// first line is written.
std::string FormatPortList(const std::vector<ComPortEntry>& comPorts,
                           const std::vector<SerialDeviceEntry>& others) {
    std::size_t width = 0;
    for (const ComPortEntry& port : comPorts)
        width = std::max(width, DeviceText(port).size());

    std::string out = "COM ports (DORVIK_COM<n> maps COM<n> to another device):\n";
    for (const ComPortEntry& port : comPorts) {
        out += "  " + port.name + "  " + PaddedTo(DeviceText(port), width) + "  " +
               StateText(port.state);
        // The real path is added only where it tells something new, as for a port mapped to a
        // by-id link.
        if (port.state != DeviceState::Missing && port.resolved != port.device)
            out += ", is " + port.resolved;
        out += "\n";
    }

    out += "Other serial devices:\n";
    if (others.empty())
        out += "  none found\n";
    for (const SerialDeviceEntry& device : others) {
        out += "  " + device.device;
        // Goes through all four ports without stopping, since two COM names can lead to the same
        // device and both are then shown.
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
        if (!device.driver.empty())
            out += "  driver " + device.driver;
        // Unlike the COM ports above, a device that is simply present gets no word for its state.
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
    return FormatPortList(ListComPorts(), ListSerialDevices(SystemFolders{}));
}

namespace {

QString text(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

QJsonObject PortListJson(const std::vector<ComPortEntry>& comPorts,
                         const std::vector<SerialDeviceEntry>& others) {
    QJsonArray ports;
    for (const ComPortEntry& port : comPorts)
        ports.append(QJsonObject{{"name", text(port.name)},
                                 {"device", text(port.device)},
                                 {"from_environment", port.fromEnvironment},
                                 {"resolved", text(port.resolved)},
                                 {"state", WordsOf(port.state).key}});
    QJsonArray devices;
    for (const SerialDeviceEntry& device : others) {
        QJsonObject entry{{"device", text(device.device)},
                          {"state", WordsOf(device.state).key},
                          {"driver", text(device.driver)},
                          {"manufacturer", text(device.manufacturer)},
                          {"description", text(device.description)},
                          {"serial_number", text(device.serialNumber)}};
        // Ids are written as four-digit strings, which keep their leading zeros: "0403". An
        // unknown id is null rather than left out, so a reader finds the same keys for each
        // device.
        entry.insert("vendor_id", device.vendorId ? QJsonValue(text(Hex4(*device.vendorId)))
                                                  : QJsonValue());
        entry.insert("product_id", device.productId ? QJsonValue(text(Hex4(*device.productId)))
                                                    : QJsonValue());
        QJsonArray links;
        for (const std::string& link : device.byIdLinks)
            links.append(text(link));
        // Inserted even when there are no links, as an empty array.
        entry.insert("by_id", links);
        devices.append(entry);
    }
    return QJsonObject{{"com_ports", ports}, {"devices", devices}};
}

QJsonObject PortListJson() {
    return PortListJson(ListComPorts(), ListSerialDevices(SystemFolders{}));
}

} // namespace dorvikctl
