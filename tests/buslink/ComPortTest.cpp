#include "platform/ComPort.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifndef _WIN32
TEST(ComPort, PortNamesMapToTheNamedDeviceElseTheSerialDevice) {
    setenv("DORVIK_COM2", "/dev/pts/7", 1);
    setenv("DORVIK_COM3", "", 1);
    unsetenv("DORVIK_COM4");
    EXPECT_EQ(platform::ComDevicePath("COM2"), "/dev/pts/7");
    EXPECT_EQ(platform::ComDevicePath("COM3"), "/dev/ttyS2");
    EXPECT_EQ(platform::ComDevicePath("COM4"), "/dev/ttyS3");
    EXPECT_EQ(platform::ComDevicePath("COM1"), "/dev/ttyS0");
    EXPECT_EQ(platform::ComDevicePath("/dev/ttyUSB0"), "/dev/ttyUSB0");
    unsetenv("DORVIK_COM2");
    unsetenv("DORVIK_COM3");
}

TEST(ComPort, MissingDeviceDoesNotOpen) {
    setenv("DORVIK_COM9", "/nonexistent/serial", 1);
    EXPECT_EQ(platform::OpenComPort("COM9"), nullptr);
    unsetenv("DORVIK_COM9");
}
#endif
