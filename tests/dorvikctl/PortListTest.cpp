/*
 * Checks how dorvikctl finds, classifies and prints serial ports, on Linux and, from made-up data,
 * on Windows. The Linux tests set DORVIK_COM<n> variables, ask for the COM ports or serial devices
 * and compare the entries; a pseudo-terminal serves as a device that exists without serial
 * hardware. Where the result must not hang on the machine's own ports, FakeSystem builds a folder
 * tree, and its folders go to the calls through where. The formatter tests take finished entries,
 * and the Windows ones need no Windows, because the port map, the slots and the error numbers are
 * plain arguments.
 */
#include "tools/dorvikctl/PortList.h"
#include "tools/dorvikctl/OsTexts.h"
#include "tools/dorvikctl/WindowsPortList.h"
#include "tests/common/Pty.h"
#include "tests/common/ScopedEnv.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dorvikctl;
namespace fs = std::filesystem;

namespace {

ComPortEntry Com2(const std::vector<ComPortEntry>& ports) {
    // The count is checked without stopping, so the search still runs on a list of the wrong
    // length. If COM2 is absent the test is marked failed and gets a default entry to compare.
    EXPECT_EQ(ports.size(), 4u);
    for (const ComPortEntry& port : ports)
        if (port.name == "COM2")
            return port;
    ADD_FAILURE() << "no COM2";
    return {};
}

} // namespace

TEST(PortList, MapsComPortsAsTheToolOpensThem) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    QTemporaryDir dir;
    const std::string link = dir.filePath("converter").toStdString();
    // The link makes device and resolved differ: the entry must keep the path as the variable
    // gives it and name the pseudo-terminal behind it separately.
    fs::create_symlink(pty.Path(), link);
    const std::string missing = dir.filePath("unplugged").toStdString();
    const DeviceState ttyS1 =
        fs::exists("/dev/ttyS1") ? DeviceState::Present : DeviceState::Missing;

    // env is the value of DORVIK_COM2, nullopt for unset. The last two rows expect the same
    // result: an empty value counts as no mapping, so COM2 falls back to /dev/ttyS1 and
    // fromEnvironment stays false. A mapping to a missing path is kept and reported as missing,
    // with no fallback.
    struct Case {
        std::optional<std::string> env;
        std::string device, resolved;
        bool fromEnvironment;
        DeviceState state;
    } cases[] = {
        {pty.Path(), pty.Path(), pty.Path(), true, DeviceState::Present},
        {link, link, pty.Path(), true, DeviceState::Present},
        {missing, missing, missing, true, DeviceState::Missing},
        {std::nullopt, "/dev/ttyS1", "/dev/ttyS1", false, ttyS1},
        {"", "/dev/ttyS1", "/dev/ttyS1", false, ttyS1},
    };
    for (const Case& c : cases) {
        // Must come before ListComPorts, which has to see this case's value; being inside the
        // loop, it gives each row a setting of its own.
        ScopedEnv env("DORVIK_COM2", c.env);
        const ComPortEntry port = Com2(ListComPorts());
        const std::string label = c.env ? "DORVIK_COM2=" + *c.env : "DORVIK_COM2 unset";
        EXPECT_EQ(port.device, c.device) << label;
        EXPECT_EQ(port.resolved, c.resolved) << label;
        EXPECT_EQ(port.fromEnvironment, c.fromEnvironment) << label;
        EXPECT_EQ(port.state, c.state) << label;
    }
}

TEST(PortList, ADeviceThisUserCannotOpenIsToldApart) {
    // Permission bits do not hold root back, so a file of mode 0 would not come out as NoAccess.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may open any device";
    QTemporaryDir dir;
    const std::string locked = dir.filePath("ttyLocked").toStdString();
    // The temporary stream closes at the end of this statement, so the file exists and is written
    // before its permissions go.
    std::ofstream(locked).put('x');
    // Mode 0 takes read and write from the owner too, which is this test's user. The folder can
    // still be removed, since deleting a file needs rights on its folder, not on the file.
    chmod(locked.c_str(), 0);
    EXPECT_EQ(StateOf(locked), DeviceState::NoAccess);
}

TEST(PortList, FindsDevicesThroughTheirStableLinks) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    QTemporaryDir byId;
    // Named by creation, not by sorting: second is a prefix of first and so sorts before it. The
    // expected list {second, first} therefore shows that the links come back sorted and not in the
    // order they were made.
    const std::string first = byId.filePath("usb-Maker_Converter_A1-if00-port0").toStdString();
    const std::string second = byId.filePath("usb-Maker_Converter_A1-if00").toStdString();
    fs::create_symlink(pty.Path(), first);
    fs::create_symlink(pty.Path(), second);

    int found = 0;
    // The machine's own serial devices may be in this list too, so only the entry for the
    // pseudo-terminal is judged. found counts such entries, which catches both a device left out
    // and one listed once per link.
    for (const SerialDeviceEntry& device : ListSerialDevices(byId.path().toStdString())) {
        if (device.device != pty.Path())
            continue;
        ++found;
        EXPECT_EQ(device.byIdLinks, (std::vector<std::string>{second, first}));
        EXPECT_EQ(device.state, DeviceState::Present);
    }
    EXPECT_EQ(found, 1) << "one entry for the device both links point at";
}

TEST(PortList, NoStableLinkFolderIsNoError) {
    // The machine's devices may still be listed here, only without links. With no devices the loop
    // body does not run, and the test then shows just that the call returns normally.
    for (const SerialDeviceEntry& device : ListSerialDevices("/nonexistent/serial/by-id"))
        EXPECT_TRUE(device.byIdLinks.empty()) << device.device;
}

TEST(PortList, FormatsWhatAUserNeedsToChooseAPort) {
    const std::vector<ComPortEntry> com = {
        {"COM1", "/dev/ttyS0", false, "/dev/ttyS0", DeviceState::Present},
        {"COM2", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12-if00-port0", true, "/dev/ttyUSB0",
         DeviceState::Present},
        {"COM3", "/dev/ttyS2", false, "/dev/ttyS2", DeviceState::NoHardware},
        {"COM4", "/dev/ttyUSB7", true, "/dev/ttyUSB7", DeviceState::Missing},
    };
    // This device is the one COM2 resolves to, which is why its line carries "(COM2)" although
    // COM2 itself is mapped through the by-id link. The match is on the resolved path.
    SerialDeviceEntry usb;
    usb.device = "/dev/ttyUSB0";
    usb.vendorId = 0x0403;
    usb.productId = 0x6001;
    usb.manufacturer = "FTDI";
    usb.description = "FT232R USB UART";
    usb.serialNumber = "A12";
    usb.driver = "ftdi_sio";
    usb.byIdLinks = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12-if00-port0"};
    SerialDeviceEntry uart;
    uart.device = "/dev/ttyS1";
    uart.driver = "serial8250";
    SerialDeviceEntry acm;
    acm.device = "/dev/ttyACM0";
    acm.vendorId = 0x2341;
    acm.state = DeviceState::NoAccess;

    const std::string text = FormatPortList(com, {acm, uart, usb});
    // The state column is set by the widest entry, COM2: 57 characters of path and 14 of "
    // (DORVIK_COM2)" make 71, and the state starts two spaces after that in every row. "is
    // /dev/ttyUSB0" follows only where resolved differs from device.
    const std::string expected =
        "COM ports (DORVIK_COM<n> maps COM<n> to another device):\n"
        "  COM1  /dev/ttyS0                                                               present\n"
        "  COM2  /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12-if00-port0 (DORVIK_COM2)  present, "
        "is /dev/ttyUSB0\n"
        "  COM3  /dev/ttyS2                                                               no "
        "hardware\n"
        "  COM4  /dev/ttyUSB7 (DORVIK_COM4)                                               missing\n"
        "Other serial devices:\n"
        "  /dev/ttyACM0  USB 2341:????  present, no read/write permission (the dialout group)\n"
        "  /dev/ttyS1  driver serial8250\n"
        "  /dev/ttyUSB0 (COM2)  USB 0403:6001  FTDI  FT232R USB UART  serial A12  driver ftdi_sio\n"
        "      /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12-if00-port0\n";
    // Only the start is compared word for word; of the closing advice just the mention of --port
    // is required, so its wording can change freely.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_NE(text.find("--port"), std::string::npos) << text;

    EXPECT_NE(FormatPortList(com, {}).find("Other serial devices:\n  none found\n"),
              std::string::npos);
}

namespace {

// A small tree laid out as the kernel's sysfs and /dev are: terminals under
// class/tty linking to their device folders.
class FakeSystem {
public:
    // canonical needs an existing folder, which dir_ has made by now. It strips symbolic links
    // from the root, so the paths Dev builds from it hold none that a resolved path would lose.
    FakeSystem() : root_(fs::canonical(dir_.path().toStdString())) {
        where.ttyClass = (root_ / "class/tty").string();
        where.dev = (root_ / "dev").string();
        where.byId = (root_ / "dev/serial/by-id").string();
        fs::create_directories(where.ttyClass);
        // This also makes dev, the parent folder into which the terminals' files are written.
        fs::create_directories(where.byId);
    }
    // A terminal named name whose device is the folder device (under the
    // root), bound to driver (none when empty); type: the UART type file.
    void Terminal(const std::string& name, const std::string& device, const std::string& driver,
                  const std::optional<std::string>& type = std::nullopt) {
        const fs::path port = root_ / device;
        const fs::path tty = port / "tty" / name;
        fs::create_directories(tty);
        // From class/tty/<name>, "device" leads to the device folder, and the "driver" link there
        // names the driver by its target's last part.
        fs::create_directory_symlink(port, tty / "device");
        if (!driver.empty()) {
            // The target comes first because exists below follows the link: a dangling one would
            // look absent, and making it again would throw. The check is needed since two
            // terminals may share a device folder, as ttyS1 and ttyS2 do.
            fs::create_directories(root_ / "bus/drivers" / driver);
            if (!fs::exists(port / "driver"))
                fs::create_directory_symlink(root_ / "bus/drivers" / driver, port / "driver");
        }
        if (type)
            Text(tty / "type", *type);
        fs::create_directory_symlink(tty, fs::path(where.ttyClass) / name);
        // An ordinary empty file stands in for the device node; its presence and permissions are
        // what make the entry Present.
        Text(root_ / "dev" / name, "");
    }
    // A terminal without a device behind it (a virtual console).
    void Virtual(const std::string& name) {
        // No "device" link is made here, which is what sets this terminal apart from those of
        // Terminal.
        const fs::path tty = root_ / "devices/virtual/tty" / name;
        fs::create_directories(tty);
        fs::create_directory_symlink(tty, fs::path(where.ttyClass) / name);
        Text(root_ / "dev" / name, "");
    }
    // folder has to be an ancestor of the terminal's device folder, at whatever depth: the FTDI
    // port sits two levels below it, the ACM one a single level. The ids are hex text without a
    // prefix, so "0403" is read as 0x0403. An empty serial leaves the file out, and the entry's
    // serialNumber is then empty.
    void UsbDevice(const std::string& folder, const std::string& vendor, const std::string& product,
                   const std::string& maker, const std::string& name, const std::string& serial) {
        const fs::path usb = root_ / folder;
        fs::create_directories(usb);
        Text(usb / "idVendor", vendor);
        Text(usb / "idProduct", product);
        Text(usb / "manufacturer", maker);
        Text(usb / "product", name);
        if (!serial.empty())
            Text(usb / "serial", serial);
    }
    std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }
    SystemFolders where;

private:
    static void Text(const fs::path& file, const std::string& text) {
        // Values end in a newline, as in sysfs, so the reader must strip it to match the expected
        // strings. Empty text leaves a file of zero bytes.
        std::ofstream(file) << text << (text.empty() ? "" : "\n");
    }
    // Must stay declared before root_: members are built in this order, and root_ is computed from
    // dir_'s path.
    QTemporaryDir dir_;
    fs::path root_;
};

} // namespace

// The devices as the kernel reports them: a USB FTDI converter, a USB ACM
// device, a 16550 on the 8250 driver, a port the 8250 driver reserves with no
// UART behind it, a virtual console and a pseudo-terminal.
TEST(PortList, ListsTheSerialDevicesTheKernelHasADriverFor) {
    FakeSystem sys;
    sys.UsbDevice("devices/pci0000:00/usb1/1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A12");
    sys.Terminal("ttyUSB0", "devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
    sys.UsbDevice("devices/pci0000:00/usb1/1-2", "2341", "0043", "Maker", "Board", "");
    sys.Terminal("ttyACM0", "devices/pci0000:00/usb1/1-2/1-2:1.0", "cdc_acm");
    // These two share folder and driver, so only the type file separates them: with 4 the port is
    // listed, with 0 it counts as reserved without hardware.
    sys.Terminal("ttyS1", "devices/platform/serial8250", "serial8250", "4");
    sys.Terminal("ttyS2", "devices/platform/serial8250", "serial8250", "0");
    sys.Virtual("tty0");
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());

    struct Expected {
        std::string device, driver;
        std::optional<unsigned> vendor, product;
        std::string maker, name, serial;
    };
    // Sorted by path, ACM0 before S1 before USB0, though ttyUSB0 was created first. A port that is
    // not on USB has no ids, which differs from ids of zero.
    const std::vector<Expected> expected = {
        {sys.Dev("ttyACM0"), "cdc_acm", 0x2341, 0x0043, "Maker", "Board", ""},
        {sys.Dev("ttyS1"), "serial8250", std::nullopt, std::nullopt, "", "", ""},
        {sys.Dev("ttyUSB0"), "ftdi_sio", 0x0403, 0x6001, "FTDI", "FT232R USB UART", "A12"},
    };
    const std::vector<SerialDeviceEntry> found = ListSerialDevices(sys.where);
    // Fatal, because the loop below indexes expected by found's length.
    ASSERT_EQ(found.size(), expected.size()) << "no placeholder, virtual console or pty";
    for (size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(expected[i].device);
        EXPECT_EQ(found[i].device, expected[i].device);
        EXPECT_EQ(found[i].driver, expected[i].driver);
        EXPECT_EQ(found[i].vendorId, expected[i].vendor);
        EXPECT_EQ(found[i].productId, expected[i].product);
        EXPECT_EQ(found[i].manufacturer, expected[i].maker);
        EXPECT_EQ(found[i].description, expected[i].name);
        EXPECT_EQ(found[i].serialNumber, expected[i].serial);
        EXPECT_EQ(found[i].state, DeviceState::Present);
    }

    // A COM port on the reserved port has no hardware; on the real UART and
    // on the pseudo-terminal it is present.
    ScopedEnv com2("DORVIK_COM2", sys.Dev("ttyS1"));
    // These settings have to precede the ListComPorts call. COM1 is left as the machine has it, so
    // ports[0] is not checked.
    ScopedEnv com3("DORVIK_COM3", sys.Dev("ttyS2"));
    ScopedEnv com4("DORVIK_COM4", pty.Path());
    const std::vector<ComPortEntry> ports = ListComPorts(sys.where);
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(ports[1].state, DeviceState::Present);
    EXPECT_EQ(ports[2].state, DeviceState::NoHardware);
    EXPECT_EQ(ports[3].state, DeviceState::Present);
    // What dorvikctl asks before it calls a failed open a refusal.
    EXPECT_TRUE(HasNoHardware(sys.Dev("ttyS2"), sys.where));
    EXPECT_FALSE(HasNoHardware(sys.Dev("ttyS1"), sys.where));
    // The fake tree knows nothing of the pseudo-terminal: having no entry there is not taken as
    // having no hardware.
    EXPECT_FALSE(HasNoHardware(pty.Path(), sys.where));
    const std::string text = FormatPortList(ports, found);
    const size_t line = text.find("  COM3  " + sys.Dev("ttyS2") + " (DORVIK_COM3)");
    ASSERT_NE(line, std::string::npos) << text;
    // The column width depends on the temporary folder's path, so only the end of the line is
    // compared: two spaces and the 11 characters of "no hardware" make the 13 before the newline.
    EXPECT_EQ(text.substr(text.find('\n', line) - 13, 13), "  no hardware") << text;
}

// `dorvikctl ports` on Windows, from what the registry's serial-port map, the
// DOS device names and the device setup gave.
TEST(WindowsPortList, NamesWhichOfCom1ToCom4IsThereAndTheOtherPortsWithTheirNames) {
    // Out of order on purpose: the output puts COM7 before COM10, by number, where sorting as text
    // would give COM10 first. COM2 belongs to the upper list and is not repeated among the others.
    const std::vector<WindowsComPort> mapped = {
        {"COM10", "\\Device\\VCP1", ""},
        {"COM2", "\\Device\\Serial1", "Communications Port (COM2)"},
        {"COM7", "\\Device\\VCP0", "USB Serial Port (COM7)"},
    };
    const std::vector<WindowsComSlot> comSlots = {
        {"COM1", false}, {"COM2", true}, {"COM3", true}, {"COM4", false}};
    EXPECT_EQ(FormatWindowsPortList(mapped, comSlots),
              "COM1 to COM4, the ports Dorvik uses:\n"
              "  COM1  not there\n"
              "  COM2  there, \\Device\\Serial1  Communications Port (COM2)\n"
              "  COM3  there (a port without an entry in the serial-port map)\n"
              "  COM4  not there\n"
              "Other COM ports of this computer:\n"
              "  COM7  \\Device\\VCP0  USB Serial Port (COM7)\n"
              "  COM10  \\Device\\VCP1\n"
              "Dorvik uses COM1 to COM4: give the converter's port one of those numbers in the\n"
              "Device Manager (\"Ports (COM & LPT)\", the port's Properties, \"Port Settings\",\n"
              "\"Advanced\").\n"
              "The Device Manager shows the converter's port under \"Ports (COM & LPT)\"; choose "
              "it with --port, for example --port COM3.\n");

    // With no other port there is nothing to renumber, so the advice on "Advanced" is left out.
    // The upper list has a row for each slot passed in, here two.
    const std::string none = FormatWindowsPortList({}, {{"COM1", false}, {"COM2", false}});
    EXPECT_NE(none.find("  COM2  not there\nOther COM ports of this computer:\n  none\n"),
              std::string::npos)
        << none;
    EXPECT_EQ(none.find("Advanced"), std::string::npos) << none;
}

// A Windows open's error, as CreateFile's GetLastError gives it: wine opens a
// port mapped to a missing path and shares ports, so these are told from the
// error numbers themselves.
TEST(WindowsPortList, AnOpenThatFailedIsToldByItsError) {
    // says is a part of the message, not the whole. Several numbers share one text, and 87 shows
    // the general answer for a number without its own, which quotes it.
    const struct {
        unsigned long error;
        const char* says;
    } cases[] = {
        {2, "Windows has no such port. Plug the converter in."},
        {3, "Windows has no such port."},
        {5, "another program holds the port"},
        {32, "another program holds the port"},
        {31, "does not answer"},
        {1167, "does not answer"},
        {87, "Windows refused it (error 87)"},
    };
    for (const auto& c : cases) {
        const std::string text = WindowsOpenFailureText("COM3", c.error);
        // rfind with position 0 can match only at the start, so this tests the prefix.
        EXPECT_EQ(text.rfind("cannot open COM3: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.error << ": " << text;
        EXPECT_EQ(text.find("/dev"), std::string::npos) << text;
    }
}

// What a Windows user reads names COM ports, the Device Manager and the
// console, never a device path; Linux keeps its own.
TEST(OsTexts, WindowsSpeaksOfComPortsAndTheDeviceManagerLinuxOfDevices) {
    const TOsTexts& windows = WindowsTexts();
    EXPECT_FALSE(windows.devicePaths);
    for (const char* text : {windows.portOption, windows.portsCommand, windows.unknownPort,
                             windows.terminal, windows.otherPortHint}) {
        EXPECT_EQ(std::string(text).find("/dev"), std::string::npos) << text;
        EXPECT_EQ(std::string(text).find("DORVIK_COM"), std::string::npos) << text;
    }
    EXPECT_NE(std::string(windows.portOption).find("Device Manager"), std::string::npos);
    EXPECT_STREQ(windows.terminal, "console");
    EXPECT_TRUE(PosixTexts().devicePaths);
    EXPECT_NE(std::string(PosixTexts().portOption).find("/dev/ttyUSB0"), std::string::npos);
    // Compares addresses: on the system this test runs on, OsTexts must hand out the very object
    // PosixTexts does.
    EXPECT_EQ(&OsTexts(), &PosixTexts());
}

// --json on Windows: COM1 to COM4 with their state, the other ports as devices.
TEST(WindowsPortList, JsonNamesTheSamePortsWithTheLinuxKeys) {
    // COM2 has a map entry but a false slot, COM3 a true slot but no entry. Both come out present,
    // so either source is enough; COM1 has neither and is missing.
    const QJsonObject json = WindowsPortListJson(
        {{"COM7", "\\Device\\VCP0", "USB Serial Port (COM7)"}, {"COM2", "\\Device\\Serial1", ""}},
        {{"COM1", false}, {"COM2", false}, {"COM3", true}});
    const QJsonArray com = json["com_ports"].toArray();
    ASSERT_EQ(com.size(), 3);
    EXPECT_EQ(com[0].toObject()["state"].toString(), "missing");
    EXPECT_EQ(com[1].toObject()["state"].toString(), "present");
    EXPECT_EQ(com[1].toObject()["device"].toString(), "\\Device\\Serial1");
    EXPECT_EQ(com[2].toObject()["state"].toString(), "present"); // a DOS name only
    const QJsonArray devices = json["devices"].toArray();
    // COM7 alone: COM2, though also in the map, is reported only under com_ports.
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].toObject()["name"].toString(), "COM7");
    EXPECT_EQ(devices[0].toObject()["friendly_name"].toString(), "USB Serial Port (COM7)");
}
