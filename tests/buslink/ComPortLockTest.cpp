// The port held by the device itself: a second open under another name of
// the same device (a link, as /dev/serial/by-id/ gives) is refused, for root
// too, and a holder that was killed leaves nothing that keeps the port.
#include "platform/serial/ComPort.h"
#include "platform/serial/ComPortLock.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "tests/common/Pty.h"

#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ComPortLock : public ::testing::Test {
protected:
    void SetUp() override {
        // Root passes the exclusive-open flag that Qt sets: the case to show.
        if (::geteuid() != 0)
            GTEST_SKIP() << "shows the case of root; runs as root (CI does)";
        ASSERT_FALSE(pty_.Path().empty());
        ASSERT_TRUE(dir_.isValid());
        ASSERT_EQ(::symlink(pty_.Path().c_str(), link_.c_str()), 0);
    }
    Pty pty_;
    QTemporaryDir dir_;
    std::string link_ = dir_.filePath("usb-converter-if00-port0").toStdString();
};

TEST_F(ComPortLock, TheDeviceHeldUnderOneNameIsRefusedUnderEveryNameUntilClosed) {
    auto held = platform::OpenComPort(pty_.Path());
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(platform::OpenComPort(link_), nullptr);
    EXPECT_EQ(platform::OpenComPort(pty_.Path()), nullptr);
    held.reset();
    auto again = platform::OpenComPort(link_);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(platform::OpenComPort(pty_.Path()), nullptr);
}

TEST_F(ComPortLock, AHolderThatWasKilledLeavesThePortFree) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        const auto port = platform::OpenComPort(link_);
        const char opened = port ? 'y' : 'n';
        (void)!::write(ready[1], &opened, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char opened = 0;
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(opened, 'y');
    EXPECT_EQ(platform::OpenComPort(pty_.Path()), nullptr); // the child holds it
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NE(platform::OpenComPort(pty_.Path()), nullptr);
}

} // namespace
#endif
