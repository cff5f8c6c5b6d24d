#pragma once
// The port held by the device itself: an exclusive lock on the open device. It
// holds whatever name the device was opened by (a /dev/serial/by-id/ link and
// /dev/ttyUSB0 alike), binds root as well, and goes with the process that
// took it, so a Dorvik that was killed never keeps the port from anyone.
// One file per OS: ComPortLockPosix.cpp, ComPortLockWindows.cpp.
#include <cstdint>
#include <optional>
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

// Qt SerialPort keeps a lock file of its own too, named after the path it
// opens, in the system's lock folder. One that a killed process left there
// stops every later open by that path until it is removed, and one of root's
// cannot be removed by anyone else (the folder lets only a file's owner remove
// it), although the device is free: the lock above says so. Then the device is
// opened by a private name of its own, a link in a new temporary folder, whose
// lock file no one else can hold.
class ComDeviceAlias {
public:
    // A private name for the device at path when a lock file of a process
    // that is gone stands under path's own name; none otherwise.
    explicit ComDeviceAlias(const std::string& path);
    // Removes the name (an open port does not need it any more).
    ~ComDeviceAlias();
    ComDeviceAlias(const ComDeviceAlias&) = delete;
    ComDeviceAlias& operator=(const ComDeviceAlias&) = delete;

    // Empty when none is needed or none could be made.
    const std::string& Name() const { return name_; }

private:
    std::string folder_;
    std::string name_;
};

// The process that holds the lock above on the device at path (not any
// process that merely has it open, such as the one serving the other end of
// a pseudo-terminal): its program name ("dorvik", "dorvikctl"; empty when it
// cannot be known) and pid. None when no lock is held or it cannot be told.
struct TPortHolder {
    std::string Program;
    long Pid = 0;
};
std::optional<TPortHolder> ComDeviceHolder(const std::string& path);

} // namespace platform
