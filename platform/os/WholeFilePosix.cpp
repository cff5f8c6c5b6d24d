// Files written in one piece, on POSIX systems: a locked temporary file
// beside the target, synced and renamed over it.
#include "platform/os/AnsiText.h"
#include "platform/os/WholeFile.h"
#include "platform/os/WholeFileReplace.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A save writes through a symbolic link to the file it names.
std::string finalFileName(const std::string& FileName) {
    QFileInfo info(FromFileName(FileName));
    if (!info.isSymLink())
        return FileName;
    int depth = 128;
    while (--depth > 0 && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? ToFileName(info.filePath()) : FileName;
}

std::string directoryOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

std::string nameOf(const std::string& path) {
    const std::size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string joined(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Whether the name still leads to the open file (a cleanup may have removed it).
bool nameLeadsTo(const std::string& path, int fd) {
    struct stat byName {
    }, opened{};
    return ::lstat(path.c_str(), &byName) == 0 && ::fstat(fd, &opened) == 0 &&
           byName.st_dev == opened.st_dev && byName.st_ino == opened.st_ino;
}

// A save holds a lock on its temporary file from creation to rename; the lock
// goes with the process, so a killed save's file is free to take.
void removeLeftoversOfKilledSaves(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* entry = ::readdir(d)) {
        if (!IsSaveTemporaryName(entry->d_name, name))
            continue;
        const std::string path = joined(dir, entry->d_name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameLeadsTo(path, fd))
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// A new temporary file beside the target, locked; -1 when none can be created.
int createTemporary(const std::string& dir, const std::string& name, mode_t mode,
                    std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = joined(dir, NewSaveTemporaryName(name));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Between the creation and the lock, another save's cleanup may have
        // taken the file for a leftover: then try a new name.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && nameLeadsTo(path, fd))
            return fd;
        ::close(fd);
    }
    return -1;
}

bool writeAll(int fd, const std::string& bytes) {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

ReplaceFailure ReplaceFileBytes(const std::string& FileName, const std::string& Bytes) {
    const std::string target = finalFileName(FileName);
    const std::string dir = directoryOf(target);
    const std::string name = nameOf(target);
    removeLeftoversOfKilledSaves(dir, name);

    // The new file keeps the old one's permissions; a first one gets the usual ones.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return ReplaceFailure::CannotCreate;
    std::string temporary;
    const int fd = createTemporary(dir, name, exists ? (old.st_mode & 07777) : 0666, temporary);
    if (fd < 0)
        return ReplaceFailure::CannotCreate;
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);

    if (!writeAll(fd, Bytes) || ::fsync(fd) != 0) {
        ::unlink(temporary.c_str());
        ::close(fd);
        return ReplaceFailure::CannotWrite;
    }
    // Renamed while still locked, so no cleanup can take it before.
    const bool renamed = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!renamed)
        ::unlink(temporary.c_str());
    ::close(fd);
    if (!renamed)
        return ReplaceFailure::CannotWrite;
    return ReplaceFailure::None;
}

} // namespace platform
