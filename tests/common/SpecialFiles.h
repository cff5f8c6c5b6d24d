#pragma once
// Things other than a regular file that can stand at the name of one of the
// tool's files: a named pipe (with no writer, so reading it would wait for
// ever), a folder, a listening socket, a character device (a link to
// /dev/null) and a dangling link.
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

struct SpecialFile {
    enum class TKind { Fifo, Folder, Socket, CharDevice, DanglingLink };
    TKind kind;
    std::string name; // for test messages and file names
};

inline std::vector<SpecialFile> SpecialFiles() {
    using K = SpecialFile::TKind;
    return {{K::Fifo, "fifo"},
            {K::Folder, "folder"},
            {K::Socket, "socket"},
            {K::CharDevice, "chardevice"},
            {K::DanglingLink, "danglinglink"}};
}

// Makes the thing at path; the socket stays bound (its descriptor is left
// open for the test's life, which is what a socket file needs to be a socket).
inline bool MakeSpecialFile(const SpecialFile& file, const std::string& path) {
    switch (file.kind) {
    case SpecialFile::TKind::Fifo:
        return ::mkfifo(path.c_str(), 0644) == 0;
    case SpecialFile::TKind::Folder:
        return ::mkdir(path.c_str(), 0755) == 0;
    case SpecialFile::TKind::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::strcpy(address.sun_path, path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               ::listen(fd, 1) == 0;
    }
    case SpecialFile::TKind::CharDevice:
        return ::symlink("/dev/null", path.c_str()) == 0;
    case SpecialFile::TKind::DanglingLink:
        return ::symlink((path + "-nothing").c_str(), path.c_str()) == 0;
    }
    return false;
}

// Whether the thing is still what it was made (nothing replaced it, nothing
// was created behind a dangling link).
inline bool IsStillSpecial(const SpecialFile& file, const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    switch (file.kind) {
    case SpecialFile::TKind::Fifo:
        return S_ISFIFO(info.st_mode);
    case SpecialFile::TKind::Folder:
        return S_ISDIR(info.st_mode);
    case SpecialFile::TKind::Socket:
        return S_ISSOCK(info.st_mode);
    case SpecialFile::TKind::CharDevice:
        return S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
    case SpecialFile::TKind::DanglingLink:
        return S_ISLNK(info.st_mode) && ::access((path + "-nothing").c_str(), F_OK) != 0;
    }
    return false;
}
