// Opening regular files on POSIX systems: O_NONBLOCK so a named pipe without
// a writer cannot hold the open, then the kind of what was opened.
#include "platform/os/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

UniqueFile refuse(TOpenResult result, const std::string& why, TOpenResult* Result,
                  std::string* Why) {
    if (Result)
        *Result = result;
    if (Why)
        *Why = why;
    return nullptr;
}

} // namespace

UniqueFile OpenRegularFile(const std::string& FileName, TOpenResult* Result, std::string* Why) {
    // A device is not even opened: opening some has effects of its own.
    struct stat before {};
    if (::stat(FileName.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
        return refuse(TOpenResult::NotRegular,
                      S_ISDIR(before.st_mode) ? "a folder, not a file" : "not a regular file",
                      Result, Why);
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && ::lstat(FileName.c_str(), &link) == 0)
            return refuse(TOpenResult::NotRegular, "a link to nothing", Result, Why);
        if (error == ENOENT)
            return refuse(TOpenResult::Missing, "there is no such file", Result, Why);
        if (error == ENXIO) // a socket, or a device without its driver
            return refuse(TOpenResult::NotRegular, "not a regular file", Result, Why);
        return refuse(TOpenResult::Failed, std::strerror(error), Result, Why);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(TOpenResult::NotRegular,
                      S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file", Result,
                      Why);
    }
    // Reads of a regular file never wait anyway; blocking mode is the plain one.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        return refuse(TOpenResult::Failed, std::strerror(error), Result, Why);
    }
    if (Result)
        *Result = TOpenResult::Opened;
    return UniqueFile(file);
}

std::int64_t OpenFileSize(std::FILE* File) {
    struct stat info {};
    if (::fstat(::fileno(File), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool SeekOpenFile(std::FILE* File, std::int64_t Offset) {
    return ::fseeko(File, static_cast<off_t>(Offset), SEEK_SET) == 0;
}

bool IsSpecialFile(const std::string& FileName) {
    struct stat link {};
    if (::lstat(FileName.c_str(), &link) != 0)
        return false;
    struct stat target {};
    if (::stat(FileName.c_str(), &target) != 0)
        return true; // a dangling link
    return !S_ISREG(target.st_mode);
}

} // namespace platform
