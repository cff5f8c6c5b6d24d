// `dorvikctl ports` on Windows: the serial-port map of the registry
// (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), the friendly names that the device
// setup gives the Ports class, and which of COM1 to COM4 has a DOS device name.
// No port is opened to list it: an open may raise a converter's DTR line.
#include "tools/dorvikctl/PortList.h"
#include "tools/dorvikctl/WindowsPortList.h"

#include "platform/serial/ComPort.h"

#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <map>

namespace dorvikctl {

namespace {

// Reads the port name from each value's data and the kernel device from the value's name. A key
// that can't be opened gives an empty list, not an error, and friendlyName stays empty for
// ThisComputer to fill.
std::vector<WindowsComPort> SerialCommMap() {
    std::vector<WindowsComPort> ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        char name[256];
        BYTE data[256];
        // Both sizes go in as capacities and come back as lengths, so they are set afresh each
        // round. The byte held back from data keeps room for the terminator written below.
        DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
        const LONG status =
            ::RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || type != REG_SZ)
            continue;
        // A registry string may be stored without its terminator, and the text is read as a C
        // string next.
        data[dataSize] = 0;
        std::string port(reinterpret_cast<const char*>(data));
        while (!port.empty() && port.back() == '\0')
            port.pop_back();
        ports.push_back({port, std::string(name, nameSize), {}});
    }
    ::RegCloseKey(key);
    return ports;
}

// "COM3" -> "USB Serial Port (COM3)", from the device setup's Ports class.
std::map<std::string, std::string> FriendlyNames() {
    std::map<std::string, std::string> names;
    // DIGCF_PRESENT leaves out converters that were set up once but are unplugged now.
    HDEVINFO devices = ::SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return names;
    SP_DEVINFO_DATA device{};
    // The enumeration rejects a structure whose cbSize is not set beforehand.
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // This call reports failure with INVALID_HANDLE_VALUE, not with a null key.
        if (key == INVALID_HANDLE_VALUE)
            continue;
        char port[64] = {};
        // The buffer is zeroed and one byte is held back, so the name ends in a zero even when the
        // value fills the rest.
        DWORD size = sizeof port - 1, type = 0;
        const bool named = ::RegQueryValueExA(key, "PortName", nullptr, &type,
                                              reinterpret_cast<BYTE*>(port), &size) ==
                               ERROR_SUCCESS &&
                           type == REG_SZ;
        ::RegCloseKey(key);
        char friendly[256] = {};
        if (named && ::SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_FRIENDLYNAME,
                                                          nullptr, reinterpret_cast<BYTE*>(friendly),
                                                          sizeof friendly - 1, nullptr))
            names[port] = friendly;
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return names;
}

// Only whether the lookup succeeds counts; the target text is dropped. The name is looked up
// without opening the port.
bool HasDosName(const std::string& port) {
    char target[512];
    return ::QueryDosDeviceA(port.c_str(), target, sizeof target) != 0;
}

struct WindowsListing {
    std::vector<WindowsComPort> ports;
    std::vector<WindowsComSlot> comSlots;
};

// Joins the two sources by exact port name. The map decides which ports exist: a friendly name
// without a map entry, such as that of an LPT port, is dropped.
WindowsListing ThisComputer() {
    WindowsListing listing;
    std::vector<WindowsComPort>& ports = listing.ports;
    ports = SerialCommMap();
    const std::map<std::string, std::string> friendly = FriendlyNames();
    for (WindowsComPort& port : ports)
        if (const auto found = friendly.find(port.name); found != friendly.end())
            port.friendlyName = found->second;
    // All four slots are made whether or not a port is there, so that the listing can also say
    // which are missing.
    for (int n = 1; n <= 4; ++n) {
        WindowsComSlot comSlot;
        comSlot.name = "COM" + std::to_string(n);
        comSlot.dosName = HasDosName(comSlot.name);
        listing.comSlots.push_back(comSlot);
    }
    return listing;
}

} // namespace

std::string FormatPortList() {
    const WindowsListing listing = ThisComputer();
    return FormatWindowsPortList(listing.ports, listing.comSlots);
}

QJsonObject PortListJson() {
    const WindowsListing listing = ThisComputer();
    return WindowsPortListJson(listing.ports, listing.comSlots);
}

// Share mode 0 asks for the port exclusively, so this attempt fails while another program has it
// open. The handle is closed before the text is built, leaving the port free for the next try.
std::string WindowsOpenFailure(const std::string& port) {
    const std::string device = platform::ComDevicePath(port);
    HANDLE handle = ::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    // The error is taken at once, before a later call can replace it.
    const DWORD error = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    // It opens now: it was held a moment ago.
    return WindowsOpenFailureText(port, error == ERROR_SUCCESS ? ERROR_SHARING_VIOLATION : error);
}

} // namespace dorvikctl
