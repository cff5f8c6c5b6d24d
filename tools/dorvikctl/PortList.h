#pragma once
// What `dorvikctl ports` shows: COM1..COM4 with the device each maps to, then
// the other serial devices of the machine, so a user sees what to pass with
// --port or to put in DORVIK_COM<n>.
#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

namespace dorvikctl {

enum class DeviceState {
    Missing,    // nothing at that path
    Present,    // there, and this user may read and write it
    NoAccess,   // there, but not readable and writable by this user (the dialout group)
    NoHardware, // a /dev/ttyS* the kernel reserves with no UART behind it (type unknown)
};

// Where the kernel tells about its serial devices; tests give a tree of their own.
struct SystemFolders {
    std::string ttyClass = "/sys/class/tty"; // one entry per terminal device
    std::string dev = "/dev";                // the device nodes
    std::string byId = "/dev/serial/by-id";  // stable links to USB converters
};

struct ComPortEntry {
    std::string name;             // "COM2"
    std::string device;           // "/dev/ttyS1", or what DORVIK_COM2 names
    bool fromEnvironment = false; // the device came from DORVIK_COM<n>
    std::string resolved;         // the device after following links ("/dev/ttyUSB0"), or device
    DeviceState state = DeviceState::Missing;
};

struct SerialDeviceEntry {
    std::string device;               // "/dev/ttyUSB0"
    std::optional<unsigned> vendorId; // USB ids, where known
    std::optional<unsigned> productId;
    std::string manufacturer; // the USB texts, empty where unknown
    std::string description;
    std::string serialNumber;
    std::string driver; // the kernel driver behind it: "ftdi_sio", "cdc_acm", "serial8250"
    std::vector<std::string> byIdLinks; // /dev/serial/by-id/ names pointing at it
    DeviceState state = DeviceState::Present;
};

DeviceState StateOf(const std::string& path);

// A device (by any name or link) that is a /dev/ttyS* the kernel reserves
// with no UART behind it: opening it fails whatever the user does.
bool HasNoHardware(const std::string& device, const SystemFolders& where = {});

// COM1..COM4 as the tool maps them now; a /dev/ttyS* without a UART is NoHardware.
std::vector<ComPortEntry> ListComPorts(const SystemFolders& where = {});

// The serial devices the kernel has a driver for (every terminal of ttyClass
// with a device behind it), with their driver and USB ids and texts, the links
// of byId that point at them, and the devices only such a link names. Leaves
// out the /dev/ttyS* the kernel reserves with no UART behind it (UART type 0,
// "unknown"). Sorted by device path.
std::vector<SerialDeviceEntry> ListSerialDevices(const SystemFolders& where);
// The same on this machine, with the links of byIdFolder.
std::vector<SerialDeviceEntry> ListSerialDevices(const std::string& byIdFolder);

// A device that a COM port reaches is marked with the port's name.
std::string FormatPortList(const std::vector<ComPortEntry>& comPorts,
                           const std::vector<SerialDeviceEntry>& others);

// The whole listing of this machine, as `dorvikctl ports` prints it.
std::string FormatPortList();

// The same for --json: {"com_ports": [{"name", "device", "from_environment",
// "resolved", "state"}], "devices": [{"device", "state", "driver", "vendor_id",
// "product_id", "manufacturer", "description", "serial_number", "by_id"}]};
// states "missing", "present", "no-access", "no-hardware", ids in hex as text.
QJsonObject PortListJson(const std::vector<ComPortEntry>& comPorts,
                         const std::vector<SerialDeviceEntry>& others);
QJsonObject PortListJson();

} // namespace dorvikctl
