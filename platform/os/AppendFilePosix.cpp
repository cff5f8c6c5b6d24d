#include "platform/os/AppendFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool fail(std::string* Why, const std::string& step) {
    if (Why)
        *Why = step + ": " + std::strerror(errno);
    return false;
}

// -1, with Why set: the log cannot be opened for what.
int refuse(std::string* Why, const char* what) {
    if (Why)
        *Why = std::string("cannot open: ") + what;
    return -1;
}

// Opens the log for appending without blocking, only when it is a regular
// file or a link to one; creates it when nothing is at its name. -1 on failure.
int openLog(const std::string& FileName, std::string* Why) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A pipe or device is not even opened: that could wait or have effects.
        struct stat target {};
        if (::stat(FileName.c_str(), &target) == 0 && !S_ISREG(target.st_mode))
            return refuse(Why,
                          S_ISDIR(target.st_mode) ? "a folder, not a file" : "not a regular file");
        int fd = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            struct stat link {};
            if (::lstat(FileName.c_str(), &link) == 0)
                return refuse(Why, "a link to nothing");
            // O_EXCL: a link made meanwhile is not followed to create its target.
            fd = ::open(FileName.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST)
                continue; // made by another process meanwhile: open that one
        }
        if (fd < 0) {
            fail(Why, "cannot open");
            return -1;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            return refuse(Why, "not a regular file");
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    return refuse(Why, "it changed while opening");
}

} // namespace

bool AppendToFile(const std::string& FileName, const std::string& Bytes, std::string* Why) {
    const int fd = openLog(FileName, Why);
    if (fd < 0)
        return false;
    ssize_t written;
    do {
        written = ::write(fd, Bytes.data(), Bytes.size());
    } while (written < 0 && errno == EINTR);
    // A short write would leave half a line that a second write could not
    // join up atomically: it counts as a failure.
    bool ok = written == static_cast<ssize_t>(Bytes.size());
    if (!ok) {
        if (written >= 0)
            errno = ENOSPC;
        fail(Why, "cannot write");
    } else if (::fsync(fd) != 0) {
        ok = fail(Why, "cannot flush to disk");
    }
    if (::close(fd) != 0 && ok)
        ok = fail(Why, "cannot close");
    return ok;
}

} // namespace platform
