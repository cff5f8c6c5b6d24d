// The port held by the device itself, on POSIX systems: flock on the open
// device (a lock of the open file, shared by no other open, even root's).
#include "platform/serial/ComPortLock.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

ComDeviceLock::ComDeviceLock(const std::string& path) {
    // Only a device is opened here; anything else is the port's own open to refuse.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISCHR(info.st_mode)) {
        held_ = true;
        return;
    }
    // O_NONBLOCK: a modem line never holds the open; O_NOCTTY: it never
    // becomes this process's terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    handle_ = fd;
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    held_ = result == 0;
}

ComDeviceLock::~ComDeviceLock() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

namespace {

// The lock file Qt SerialPort takes for path: "LCK.." and the path without
// "/dev/", every "/" made "_", in the first of the system's lock folders
// where it stands. Empty when there is none.
std::string lockFileOf(const std::string& path) {
    std::string name = path.rfind("/dev/", 0) == 0 ? path.substr(5) : path;
    for (char& c : name)
        if (c == '/')
            c = '_';
    const char* tmp = std::getenv("TMPDIR");
    for (const std::string folder :
         {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp", "/var/tmp",
          "/var/lock/lockdev", "/run/lock", tmp && *tmp ? tmp : "/tmp"}) {
        const std::string file = folder + "/LCK.." + name;
        if (::access(file.c_str(), F_OK) == 0)
            return file;
    }
    return {};
}

// Whether the lock file names a process (its first line) that is gone.
bool leftByAProcessThatIsGone(const std::string& lockFile) {
    std::string line;
    std::getline(std::ifstream(lockFile), line);
    if (line.empty() || line.size() > 9 ||
        line.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const pid_t pid = static_cast<pid_t>(std::stol(line));
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

ComDeviceAlias::ComDeviceAlias(const std::string& path) {
    const std::string lockFile = lockFileOf(path);
    if (lockFile.empty() || !leftByAProcessThatIsGone(lockFile))
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorvik-port-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return;
    folder_ = folder;
    const std::string name = folder + "/port";
    if (::symlink(path.c_str(), name.c_str()) == 0)
        name_ = name;
}

ComDeviceAlias::~ComDeviceAlias() {
    if (!name_.empty())
        ::unlink(name_.c_str());
    if (!folder_.empty())
        ::rmdir(folder_.c_str());
}

std::optional<TPortHolder> ComDeviceHolder(const std::string& path) {
    // The device node's file, as the kernel's lock table names it: the
    // device of its file system (major and minor in hex) and its inode.
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0 || !S_ISCHR(node.st_mode))
        return std::nullopt;
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long long>(node.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF"; a waiter's line has "->".
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, access, pid, where;
        if (!(fields >> number >> kind >> advisory >> access >> pid >> where) || kind != "FLOCK" ||
            where != file || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (pid == std::to_string(::getpid()))
            continue;
        TPortHolder holder;
        holder.Pid = std::stol(pid);
        std::getline(std::ifstream("/proc/" + pid + "/comm"), holder.Program);
        return holder;
    }
    return std::nullopt;
}

} // namespace platform
