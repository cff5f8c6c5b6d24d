/*
 * Checks how COM port names map to devices, how serial devices are listed with their stable links,
 * and how both lists become text for the user. The mapping and listing tests set up real
 * conditions, such as pseudo-terminals, links in temporary folders and the DORVIK_COM2 variable,
 * and compare the entries that come back. The formatting test needs no device, as it fills the
 * entries by hand. Results may depend on the machine's own ports, so the tests pick out the entry
 * they prepared or work out the expected state at run time.
 */
#include "tools/dorvikctl/PortList.h"
#include "tests/common/Pty.h"
#include "tests/common/ScopedEnv.h"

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

// Both checks are non-fatal, so a missing COM2 gives a default entry and the caller's comparisons
// still run and report.
ComPortEntry Com2(const std::vector<ComPortEntry>& ports) {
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
    fs::create_symlink(pty.Path(), link);
    const std::string missing = dir.filePath("unplugged").toStdString();
    // Whether a machine has /dev/ttyS1 varies, so the expected state of the two cases that fall
    // back to it is looked up here.
    const DeviceState ttyS1 =
        fs::exists("/dev/ttyS1") ? DeviceState::Present : DeviceState::Missing;

    // An env of nullopt means the variable is unset, while "" means set but empty; both must give
    // the built-in device with fromEnvironment false.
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
        // Has to be in place before ListComPorts reads the environment, and lasts for one pass of
        // the loop so that no case sees the value of another.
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
    // Permission bits do not stop root, so mode 0 would not make the file unreadable and the
    // expectation could not hold.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may open any device";
    QTemporaryDir dir;
    const std::string locked = dir.filePath("ttyLocked").toStdString();
    // The file must exist first, or the state would be Missing; the temporary stream is closed at
    // the end of this statement, before the mode is taken away.
    std::ofstream(locked).put('x');
    chmod(locked.c_str(), 0);
    EXPECT_EQ(StateOf(locked), DeviceState::NoAccess);
}

TEST(PortList, FindsDevicesThroughTheirStableLinks) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    QTemporaryDir byId;
    const std::string first = byId.filePath("usb-Maker_Converter_A1-if00-port0").toStdString();
    const std::string second = byId.filePath("usb-Maker_Converter_A1-if00").toStdString();
    fs::create_symlink(pty.Path(), first);
    // Created second but expected first in byIdLinks: its name is the beginning of the other, so
    // it sorts ahead and the order of creation does not matter.
    fs::create_symlink(pty.Path(), second);

    int found = 0;
    for (const SerialDeviceEntry& device : ListSerialDevices(byId.path().toStdString())) {
        // Real serial devices of the machine may be listed too and are passed over.
        if (device.device != pty.Path())
            continue;
        ++found;
        EXPECT_EQ(device.byIdLinks, (std::vector<std::string>{second, first}));
        EXPECT_EQ(device.state, DeviceState::Present);
    }
    EXPECT_EQ(found, 1) << "one entry for the device both links point at";
}

TEST(PortList, NoStableLinkFolderIsNoError) {
    // The list may be empty, in which case the test shows only that the call returns without
    // throwing.
    for (const SerialDeviceEntry& device : ListSerialDevices("/nonexistent/serial/by-id"))
        EXPECT_TRUE(device.byIdLinks.empty()) << device.device;
}

TEST(PortList, FormatsWhatAUserNeedsToChooseAPort) {
    const std::vector<ComPortEntry> com = {
        {"COM1", "/dev/ttyS0", false, "/dev/ttyS0", DeviceState::Present},
        {"COM2", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12-if00-port0", true, "/dev/ttyUSB0",
         DeviceState::Present},
        {"COM3", "/dev/ttyS2", false, "/dev/ttyS2", DeviceState::Missing},
        {"COM4", "/dev/ttyUSB7", true, "/dev/ttyUSB7", DeviceState::Missing},
    };
    SerialDeviceEntry usb;
    usb.device = "/dev/ttyUSB0";
    usb.vendorId = 0x0403;
    usb.productId = 0x6001;
    usb.manufacturer = "FTDI";
    usb.description = "FT232R USB UART";
    usb.serialNumber = "A12";
    usb.byIdLinks = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12-if00-port0"};
    SerialDeviceEntry acm;
    acm.device = "/dev/ttyACM0";
    acm.vendorId = 0x2341;
    acm.state = DeviceState::NoAccess;

    const std::string text = FormatPortList(com, {acm, usb});
    const std::string expected =
        "COM ports (DORVIK_COM<n> maps COM<n> to another device):\n"
        "  COM1  /dev/ttyS0                                                               present\n"
        "  COM2  /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12-if00-port0 (DORVIK_COM2)  present, "
        "is /dev/ttyUSB0\n"
        "  COM3  /dev/ttyS2                                                               missing\n"
        "  COM4  /dev/ttyUSB7 (DORVIK_COM4)                                               missing\n"
        "Other serial devices:\n"
        "  /dev/ttyACM0  USB 2341:????  present, no read/write permission (the dialout group)\n"
        "  /dev/ttyUSB0 (COM2)  USB 0403:6001  FTDI  FT232R USB UART  serial A12\n"
        "      /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12-if00-port0\n";
    // Only the beginning is compared in full, so the closing hint may be reworded as long as it
    // names --port.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_NE(text.find("--port"), std::string::npos) << text;

    EXPECT_NE(FormatPortList(com, {}).find("Other serial devices:\n  none found\n"),
              std::string::npos);
}
