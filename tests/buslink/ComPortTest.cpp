#include "platform/serial/ComPort.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <vector>

#ifndef _WIN32
#include "tests/common/Pty.h"
#include "tests/common/ScopedEnv.h"

#include <poll.h>
#include <unistd.h>
#endif

#ifndef _WIN32
TEST(ComPort, PortNamesMapToTheNamedDeviceElseTheSerialDevice) {
    const ScopedComPorts ports({{2, "/dev/pts/7"}, {3, ""}}); // COM1 and COM4 unset
    EXPECT_EQ(platform::ComDevicePath("COM2"), "/dev/pts/7");
    EXPECT_EQ(platform::ComDevicePath("COM3"), "/dev/ttyS2");
    EXPECT_EQ(platform::ComDevicePath("COM4"), "/dev/ttyS3");
    EXPECT_EQ(platform::ComDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(platform::ComDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
}

TEST(ComPort, MissingDeviceDoesNotOpen) {
    const ScopedEnv com9("DORVIK_COM9", "/nonexistent/serial");
    EXPECT_EQ(platform::OpenComPort("COM9"), nullptr);
}
// A pseudo-terminal whose other end nobody reads: a long write cannot finish.
TEST(ComPort, WriteCutShortLeavesNothingToGoOutLater) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    const int master = pty.Master();
    auto port = platform::OpenComPort(pty.Path());
    ASSERT_NE(port, nullptr);
    port->ApplyLineSettings(10400);
    const std::vector<std::uint8_t> flood(1 << 20, 0x55);
    EXPECT_LT(port->Write(flood.data(), static_cast<int>(flood.size())),
              static_cast<int>(flood.size()));

    auto drain = [master] {
        std::vector<std::uint8_t> got;
        std::uint8_t chunk[4096];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0)
                break;
            got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    };
    drain();
    const std::vector<std::uint8_t> frame = {0x44, 0x52, 0xF0, 0x10, 0x96};
    EXPECT_EQ(port->Write(frame.data(), 5), 5);
    QCoreApplication::processEvents(); // where a port writes what it still holds
    EXPECT_EQ(drain(), frame);         // the frame alone, no rest of the flood
    EXPECT_FALSE(port->Failed());      // a slow line is no failed device
}

// The converter pulled out: its terminal hangs up under the open port.
TEST(ComPort, HungUpDeviceFailsAndDoesNoMoreIo) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    auto port = platform::OpenComPort(pty.Path());
    ASSERT_NE(port, nullptr);
    port->ApplyLineSettings(10400);
    const std::vector<std::uint8_t> frame = {0x44, 0x52, 0xF0, 0x10, 0x96};
    EXPECT_EQ(port->Write(frame.data(), 5), 5);
    EXPECT_FALSE(port->Failed());

    pty.HangUp();
    EXPECT_TRUE(port->Failed());
    EXPECT_EQ(port->Write(frame.data(), 5), 0);
    EXPECT_EQ(port->BytesWaiting(), 0);
    std::uint8_t into[8];
    EXPECT_EQ(port->Read(into, 8), 0);
}
// Bytes the port took in before the device went away are still handed out:
// an echo or a reply read just before a converter is pulled is not lost.
TEST(ComPort, BytesTakenInBeforeAHangUpAreStillRead) {
    Pty pty;
    ASSERT_FALSE(pty.Path().empty());
    auto port = platform::OpenComPort(pty.Path());
    ASSERT_NE(port, nullptr);
    port->ApplyLineSettings(10400);
    const std::vector<std::uint8_t> frame = {0x44, 0xF0, 0x52, 0x50, 0xD6};
    ASSERT_EQ(write(pty.Master(), frame.data(), frame.size()), 5);
    std::uint8_t into[8] = {};
    int first = 0;
    for (int i = 0; i < 200 && first == 0; ++i) { // the line takes its time
        first = port->Read(into, 2);
        if (first == 0)
            usleep(5000);
    }
    ASSERT_EQ(first, 2); // the port took the whole frame in, handed out two bytes

    pty.HangUp();
    EXPECT_TRUE(port->Failed());
    EXPECT_EQ(port->BytesWaiting(), 3);
    EXPECT_EQ(port->Read(into + 2, 6), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(into, into + 5), frame);
    EXPECT_EQ(port->BytesWaiting(), 0);
}
#endif
