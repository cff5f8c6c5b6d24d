#include "platform/os/AppendFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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
        int fd = ::open(FileName.c_str(), O_RDWR | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            struct stat link {};
            if (::lstat(FileName.c_str(), &link) == 0)
                return refuse(Why, "a link to nothing");
            // O_EXCL: a link made meanwhile is not followed to create its target.
            fd = ::open(FileName.c_str(),
                        O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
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

// One write of Bytes at the file's end (O_APPEND); the bytes written.
ssize_t writeOnce(int fd, const std::string& Bytes) {
    ssize_t written;
    do {
        written = ::write(fd, Bytes.data(), Bytes.size());
    } while (written < 0 && errno == EINTR);
    return written;
}

} // namespace

bool AppendLine(const std::string& FileName, const std::string& Line, std::string* Why,
                std::int64_t* At) {
    const int fd = openLog(FileName, Why);
    if (fd < 0)
        return false;
    // The other writers of the log wait while this one appends, so the end
    // found here is the end the line goes to.
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 || fail(Why, "cannot read");
    const off_t end = info.st_size;
    char last = '\n';
    if (ok && end > 0 && ::pread(fd, &last, 1, end - 1) != 1)
        ok = fail(Why, "cannot read");
    const std::string bytes = last == '\n' ? Line : "\n" + Line;
    if (ok) {
        const ssize_t written = writeOnce(fd, bytes);
        if (written != static_cast<ssize_t>(bytes.size())) {
            // Half a line would stay for good: the file goes back to its end before.
            if (written >= 0)
                errno = ENOSPC;
            ok = fail(Why, "cannot write");
            const int saved = errno;
            if (written > 0 && ::ftruncate(fd, end) != 0 && Why)
                *Why += " (and half a line is left: it could not be cut off)";
            errno = saved;
        } else if (::fsync(fd) != 0) {
            ok = fail(Why, "cannot flush to disk");
        }
    }
    if (ok && At)
        *At = static_cast<std::int64_t>(end) + static_cast<std::int64_t>(bytes.size() - Line.size());
    if (::close(fd) != 0 && ok)
        ok = fail(Why, "cannot close");
    return ok;
}

bool OverwriteInFile(const std::string& FileName, std::int64_t At, const std::string& Expected,
                     const std::string& Bytes, std::string* Why) {
    const int fd = ::open(FileName.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(Why, "cannot open");
    struct stat info {};
    std::string found(Expected.size(), '\0');
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::pread(fd, found.data(), found.size(), static_cast<off_t>(At)) !=
            static_cast<ssize_t>(found.size()) ||
        found != Expected) {
        ::close(fd);
        if (Why)
            *Why = "cannot write: the file changed";
        return false;
    }
    ssize_t written;
    do {
        written = ::pwrite(fd, Bytes.data(), Bytes.size(), static_cast<off_t>(At));
    } while (written < 0 && errno == EINTR);
    bool ok = written == static_cast<ssize_t>(Bytes.size()) || fail(Why, "cannot write");
    if (ok && ::fsync(fd) != 0)
        ok = fail(Why, "cannot flush to disk");
    if (::close(fd) != 0 && ok)
        ok = fail(Why, "cannot close");
    return ok;
}

} // namespace platform
