#pragma once
// What `dorvikctl ports` shows: COM1..COM4 with the device each maps to, then
// the other serial devices of the machine, so a user sees what to pass with
// --port or to put in DORVIK_COM<n>.
#include <optional>
#include <string>
#include <vector>

namespace dorvikctl {

enum class DeviceState {
    Missing,  // nothing at that path
    Present,  // there, and this user may read and write it
    NoAccess, // there, but not readable and writable by this user (the dialout group)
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
    std::vector<std::string> byIdLinks; // /dev/serial/by-id/ names pointing at it
    DeviceState state = DeviceState::Present;
};

DeviceState StateOf(const std::string& path);

// COM1..COM4 as the tool maps them now.
std::vector<ComPortEntry> ListComPorts();

// The serial devices the system reports, with the links of byIdFolder
// (normally /dev/serial/by-id) that point at them, and the devices only such a
// link names. Leaves out the /dev/ttyS* the kernel reserves without knowing of
// any hardware behind them (no USB ids, no maker). Sorted by device path.
std::vector<SerialDeviceEntry> ListSerialDevices(const std::string& byIdFolder);

// A device that a COM port reaches is marked with the port's name.
std::string FormatPortList(const std::vector<ComPortEntry>& comPorts,
                           const std::vector<SerialDeviceEntry>& others);

// The whole listing of this machine, as `dorvikctl ports` prints it.
std::string FormatPortList();

} // namespace dorvikctl
