#include "platform/WholeFile.h"

#include "platform/AnsiText.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef _WIN32
#include <QSaveFile>
#else
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

constexpr const char* TemporaryInfix = ".dorvik-save-";
constexpr const char* TemporarySuffix = ".tmp";
constexpr std::size_t TemporaryRandomLength = 6;

bool fail(std::string* Why, const std::string& text) {
    if (Why)
        *Why = text;
    return false;
}

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

#ifndef _WIN32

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

std::string randomLettersAndDigits() {
    static constexpr char chars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    for (std::size_t i = 0; i < TemporaryRandomLength; ++i)
        s += chars[QRandomGenerator::global()->bounded(static_cast<int>(sizeof chars - 1))];
    return s;
}

// A new temporary file beside the target, locked; -1 when none can be created.
int createTemporary(const std::string& dir, const std::string& name, mode_t mode,
                    std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = joined(dir, name + TemporaryInfix + randomLettersAndDigits() + TemporarySuffix);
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

#endif

} // namespace

bool IsSaveTemporaryName(const std::string& EntryName, const std::string& TargetName) {
    const std::string prefix = TargetName + TemporaryInfix;
    const std::string suffix = TemporarySuffix;
    if (EntryName.size() != prefix.size() + TemporaryRandomLength + suffix.size() ||
        EntryName.compare(0, prefix.size(), prefix) != 0 ||
        EntryName.compare(EntryName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = 0; i < TemporaryRandomLength; ++i)
        if (!isLetterOrDigit(EntryName[prefix.size() + i]))
            return false;
    return true;
}

bool ReadWholeFile(const std::string& FileName, std::string& Bytes, std::string* Why) {
    QFile file(FromFileName(FileName));
    if (!file.open(QIODevice::ReadOnly))
        return fail(Why, "Cannot open file \"" + FileName + "\"");
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(Why, "Cannot read file \"" + FileName + "\"");
    Bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

#ifdef _WIN32

bool WriteWholeFile(const std::string& FileName, const std::string& Bytes, std::string* Why) {
    QSaveFile file(FromFileName(FileName));
    if (!file.open(QIODevice::WriteOnly))
        return fail(Why, "Cannot create file \"" + FileName + "\"");
    const qint64 size = static_cast<qint64>(Bytes.size());
    // Flush here and check: commit renames the new file over the old one even
    // when its own final flush fails (a full disk would leave a cut-off file).
    if (file.write(Bytes.data(), size) != size || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return fail(Why, "Cannot write file \"" + FileName + "\"");
    }
    if (!file.commit())
        return fail(Why, "Cannot write file \"" + FileName + "\"");
    return true;
}

#else

bool WriteWholeFile(const std::string& FileName, const std::string& Bytes, std::string* Why) {
    const std::string target = finalFileName(FileName);
    const std::string dir = directoryOf(target);
    const std::string name = nameOf(target);
    removeLeftoversOfKilledSaves(dir, name);

    // The new file keeps the old one's permissions; a first one gets the usual ones.
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return fail(Why, "Cannot create file \"" + FileName + "\"");
    std::string temporary;
    const int fd = createTemporary(dir, name, exists ? (old.st_mode & 07777) : 0666, temporary);
    if (fd < 0)
        return fail(Why, "Cannot create file \"" + FileName + "\"");
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);

    if (!writeAll(fd, Bytes) || ::fsync(fd) != 0) {
        ::unlink(temporary.c_str());
        ::close(fd);
        return fail(Why, "Cannot write file \"" + FileName + "\"");
    }
    // Renamed while still locked, so no cleanup can take it before.
    const bool renamed = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!renamed)
        ::unlink(temporary.c_str());
    ::close(fd);
    if (!renamed)
        return fail(Why, "Cannot write file \"" + FileName + "\"");
    return true;
}

#endif

} // namespace platform
