// The port held by the device itself: a second open under another name of
// the same device (a link, as /dev/serial/by-id/ gives) is refused, for root
// too, and a holder that was killed leaves nothing that keeps the port.
#include "platform/serial/ComPortLock.h"
#include "platform/serial/ComPort.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "tests/common/Pty.h"

#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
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
    // Qt's lock files that the killed holders of these tests leave behind.
    void TearDown() override {
        for (std::string name : {pty_.Path().substr(5), link_})
            for (const char* folder : {"/var/lock", "/run/lock", "/tmp"}) {
                for (char& c : name)
                    if (c == '/')
                        c = '_';
                ::unlink((std::string(folder) + "/LCK.." + name).c_str());
            }
    }
    // Opens path in a child that reports it open and is then killed.
    void OpenAndKill(const std::string& path) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            const auto port = platform::OpenComPort(path);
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
    OpenAndKill(link_);
    EXPECT_NE(platform::OpenComPort(pty_.Path()), nullptr);
    OpenAndKill(pty_.Path());
    EXPECT_NE(platform::OpenComPort(link_), nullptr);
}

// Root's killed holder leaves a lock file that no other user may remove; the
// device is free all the same, and another user opens it.
TEST_F(ComPortLock, ALockLeftByAKilledRootHolderNeverKeepsThePortFromAnotherUser) {
    constexpr uid_t Nobody = 65534;
    OpenAndKill(pty_.Path());
    // A device's last close ends the exclusive-open flag Qt set on it; a
    // pseudo-terminal keeps it while the test holds the other end.
    const int slave = ::open(pty_.Path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    ::ioctl(slave, TIOCNXCL);
    ::close(slave);
    ASSERT_EQ(::chown(pty_.Path().c_str(), Nobody, Nobody), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(2);
        auto port = platform::OpenComPort(pty_.Path());
        const bool opened = port != nullptr;
        port.reset(); // closes the port and removes its own lock file
        ::_exit(opened ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user could not open the port";
}

} // namespace
#endif
