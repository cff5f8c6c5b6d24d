#pragma once
// The port held by the device itself: an exclusive lock on the open device. It
// holds whatever name the device was opened by (a /dev/serial/by-id/ link and
// /dev/ttyUSB0 alike), binds root as well, and goes with the process that
// took it, so a Dorvik that was killed never keeps the port from anyone.
// One file per OS: ComPortLockPosix.cpp, ComPortLockWindows.cpp.
#include <cstdint>
#include <string>

namespace platform {

// Taken before the port itself is opened, so an open that would be refused
// never touches the line settings of the one that holds it; kept while the
// port is open. Never waits.
class ComDeviceLock {
public:
    explicit ComDeviceLock(const std::string& path);
    ~ComDeviceLock();
    ComDeviceLock(const ComDeviceLock&) = delete;
    ComDeviceLock& operator=(const ComDeviceLock&) = delete;

    // False when another open of the device holds it (or it could not be
    // opened at all, which the port's own open then reports).
    bool Held() const { return held_; }

private:
    std::intptr_t handle_ = -1;
    bool held_ = false;
};

// Who else has the device at path open, as "dorvik (pid 1234)", when this
// user may know it; empty otherwise.
std::string ComDeviceHolder(const std::string& path);

} // namespace platform
