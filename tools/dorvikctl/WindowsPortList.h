#pragma once
// What `dorvikctl ports` shows on Windows, and how a COM port that does not
// open is told there. The texts are built from what the Windows calls gave
// (the registry's serial-port map, the DOS device names, the Ports class of
// the device setup, the error of an open), so they are checked with tables of
// those results on any system; PortListWindows.cpp makes the calls.
#include <QJsonObject>

#include <string>
#include <vector>

namespace dorvikctl {

// One port of the serial-port map (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM): its
// name as a value's data, the kernel's device as the value's name.
struct WindowsComPort {
    std::string name;         // "COM3"
    std::string device;       // "\Device\Serial0", "\Device\VCP0"
    std::string friendlyName; // "USB Serial Port (COM3)"; empty where the system gives none
};

// One of COM1 to COM4: besides the serial-port map, a DOS device name tells it
// is there (some virtual port drivers make no map entry).
struct WindowsComSlot {
    std::string name;     // "COM1"
    bool dosName = false; // QueryDosDevice knows the name
};

std::string FormatWindowsPortList(const std::vector<WindowsComPort>& mapped,
                                  const std::vector<WindowsComSlot>& comSlots);

// The same for --json, with the keys of the Linux listing where they mean the
// same: {"com_ports": [{"name", "device", "state", "friendly_name"}],
// "devices": [{"name", "device", "state", "friendly_name"}]}; "device" is the
// kernel's ("\Device\Serial0", empty where the map has none), states
// "present" and "missing".
QJsonObject WindowsPortListJson(const std::vector<WindowsComPort>& mapped,
                                const std::vector<WindowsComSlot>& comSlots);

// Why "COM<n>" did not open, from the error of CreateFile (GetLastError), in
// words a Windows user acts on.
std::string WindowsOpenFailureText(const std::string& port, unsigned long error);

} // namespace dorvikctl

#ifdef _WIN32
namespace dorvikctl {

// Tries "COM<n>" once more as the link opens it and tells why it did not
// open (WindowsOpenFailureText). PortListWindows.cpp.
std::string WindowsOpenFailure(const std::string& port);

} // namespace dorvikctl
#endif
