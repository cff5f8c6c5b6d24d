/*
 * Turns port tables and error numbers that the caller has gathered into the text listing, the JSON
 * listing and the message for a failed open. Both listings sort the mapped ports by number, look
 * each slot up among them, and put the ports that fill no slot in a second group. Nothing here
 * calls Windows, so the error numbers are spelled out as constants and must equal those of
 * CreateFile. No state is kept between calls.
 */
#include "tools/dorvikctl/WindowsPortList.h"

#include <QJsonArray>

#include <algorithm>
#include <cstdlib>

namespace dorvikctl {

namespace {

// The Win32 error numbers an open of a COM port gives (winerror.h).
constexpr unsigned long ErrorFileNotFound = 2;
constexpr unsigned long ErrorPathNotFound = 3;
constexpr unsigned long ErrorAccessDenied = 5;
constexpr unsigned long ErrorSharingViolation = 32;
constexpr unsigned long ErrorGenFailure = 31;
constexpr unsigned long ErrorDeviceNotConnected = 1167;

// Has no full stop, since the callers continue or end the sentence themselves.
const char* const DeviceManagerHint =
    "The Device Manager shows the converter's port under \"Ports (COM & LPT)\"";

// COM2 before COM10: by number, then by name.
bool ComOrder(const std::string& a, const std::string& b) {
    // Plain text order would put COM10 before COM2, as '1' sorts before '2'. A name that doesn't
    // start with COM, or has no digits after it, counts as 0 and comes ahead of COM1.
    const auto number = [](const std::string& name) {
        return name.rfind("COM", 0) == 0 ? std::strtol(name.c_str() + 3, nullptr, 10) : 0L;
    };
    if (number(a) != number(b))
        return number(a) < number(b);
    return a < b;
}

std::string PortLine(const WindowsComPort& port) {
    std::string line = "  " + port.name + "  " + port.device;
    if (!port.friendlyName.empty())
        line += "  " + port.friendlyName;
    return line + "\n";
}

// Takes its own copy, so the caller's table keeps its order.
std::vector<WindowsComPort> SortedByNumber(std::vector<WindowsComPort> ports) {
    std::sort(ports.begin(), ports.end(),
              [](const WindowsComPort& a, const WindowsComPort& b) { return ComOrder(a.name, b.name); });
    return ports;
}

// The result points into the given vector and is valid only while that vector lives unchanged, so
// don't pass a temporary. When a name occurs twice, the first one is returned.
const WindowsComPort* Named(const std::vector<WindowsComPort>& ports, const std::string& name) {
    for (const WindowsComPort& port : ports)
        if (port.name == name)
            return &port;
    return nullptr;
}

bool IsSlot(const std::vector<WindowsComSlot>& comSlots, const std::string& name) {
    return std::any_of(comSlots.begin(), comSlots.end(),
                       [&](const WindowsComSlot& comSlot) { return comSlot.name == name; });
}

} // namespace

// With COM10, COM7 and COM3 mapped and a DOS name for COM2 alone, COM3 shows its device, COM2 is
// there without a map entry, COM1 and COM4 are not there, and COM7 then COM10 follow as other
// ports. The headings name COM1 to COM4 in fixed words, so the slots passed in should be those
// four.
std::string FormatWindowsPortList(const std::vector<WindowsComPort>& mapped,
                                  const std::vector<WindowsComSlot>& comSlots) {
    const std::vector<WindowsComPort> ports = SortedByNumber(mapped);

    std::string out = "COM1 to COM4, the ports Dorvik uses:\n";
    for (const WindowsComSlot& comSlot : comSlots) {
        out += "  " + comSlot.name + "  ";
        // The map is asked first because it also gives the device; the DOS name only decides for a
        // port the map lacks.
        if (const WindowsComPort* port = Named(ports, comSlot.name)) {
            out += "there, " + port->device;
            if (!port->friendlyName.empty())
                out += "  " + port->friendlyName;
        } else if (comSlot.dosName) {
            out += "there (a port without an entry in the serial-port map)";
        } else {
            out += "not there";
        }
        out += "\n";
    }

    std::string others;
    for (const WindowsComPort& port : ports)
        if (!IsSlot(comSlots, port.name))
            others += PortLine(port);
    out += "Other COM ports of this computer:\n";
    out += others.empty() ? "  none\n" : others;
    // The advice on renumbering appears only when some port lies outside the slots.
    if (!others.empty())
        out += "Dorvik uses COM1 to COM4: give the converter's port one of those numbers in the\n"
               "Device Manager (\"Ports (COM & LPT)\", the port's Properties, \"Port Settings\",\n"
               "\"Advanced\").\n";
    out += std::string(DeviceManagerHint) + "; choose it with --port, for example --port COM3.\n";
    return out;
}

QJsonObject WindowsPortListJson(const std::vector<WindowsComPort>& mapped,
                                const std::vector<WindowsComSlot>& comSlots) {
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    // Every entry carries the same four keys. Without a map entry the device and friendly name are
    // empty strings, so a reader needn't test for missing keys.
    const auto entry = [&](const std::string& name, const WindowsComPort* port, bool there) {
        return QJsonObject{{"name", text(name)},
                           {"device", port ? text(port->device) : QString()},
                           {"state", there ? "present" : "missing"},
                           {"friendly_name", port ? text(port->friendlyName) : QString()}};
    };
    const std::vector<WindowsComPort> ports = SortedByNumber(mapped);
    QJsonArray fixed;
    for (const WindowsComSlot& comSlot : comSlots) {
        const WindowsComPort* port = Named(ports, comSlot.name);
        // A slot found only by its DOS name is "present" with an empty device, in line with the
        // text listing.
        fixed.append(entry(comSlot.name, port, port || comSlot.dosName));
    }
    QJsonArray others;
    for (const WindowsComPort& port : ports)
        if (!IsSlot(comSlots, port.name))
            others.append(entry(port.name, &port, true));
    return QJsonObject{{"com_ports", fixed}, {"devices", others}};
}

// Groups the errors by what the user can do: plug in, close the other program, or plug in again.
// An error outside these groups keeps its number in the text, for example "(error 87)", so it can
// still be looked up.
std::string WindowsOpenFailureText(const std::string& port, unsigned long error) {
    const std::string cannot = "cannot open " + port + ": ";
    const std::string list = " `dorvikctl ports` lists the COM ports Windows has.";
    switch (error) {
    case ErrorFileNotFound:
    case ErrorPathNotFound:
        return cannot + "Windows has no such port. Plug the converter in. " + DeviceManagerHint +
               "." + list;
    // Windows commonly answers access denied for a COM port that is already open, so it is told
    // the same way as a sharing violation. WindowsOpenFailure also lands here when its retry
    // succeeds.
    case ErrorAccessDenied:
    case ErrorSharingViolation:
        return cannot +
               "another program holds the port (a Dorvik window, a terminal program). "
               "Close it, then try again.";
    case ErrorGenFailure:
    case ErrorDeviceNotConnected:
        return cannot + "the port's device does not answer (a converter pulled out?). Plug it "
                        "in again, then try again." +
               list;
    default:
        return cannot + "Windows refused it (error " + std::to_string(error) + "). " +
               DeviceManagerHint + "." + list;
    }
}

} // namespace dorvikctl
