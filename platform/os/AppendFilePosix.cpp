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

} // namespace

bool AppendToFile(const std::string& FileName, const std::string& Bytes, std::string* Why) {
    const int fd = ::open(FileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(Why, "cannot open");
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
