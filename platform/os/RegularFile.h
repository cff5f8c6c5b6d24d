#pragma once
// Opening the tool's own files (the map, gem.dat, the history) for reading.
// Only a regular file, or a link to one, is opened, and opening never blocks:
// a named pipe, a folder, a socket, a device or a dangling link at the name is
// refused at once rather than waited on. Free of Qt, so the map reader of the
// Windows build takes it too.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* File) const { std::fclose(File); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

enum class TOpenResult {
    Opened,
    Missing,    // nothing at the name (a dangling link is not missing: NotRegular)
    NotRegular, // a pipe, folder, socket, device or dangling link
    Failed,     // there, but refused (permissions, I/O)
};

// Opens FileName for binary reading. On anything but Opened the result is
// null, and Why (when given) says why in a few words.
UniqueFile OpenRegularFile(const std::string& FileName, TOpenResult* Result = nullptr,
                           std::string* Why = nullptr);

// The file's size in bytes, -1 when unknown.
std::int64_t OpenFileSize(std::FILE* File);
// Seeks to an offset from the start; false on failure.
bool SeekOpenFile(std::FILE* File, std::int64_t Offset);

// Whether something is at the name that is neither a regular file nor a link
// to one (including a dangling link). False when nothing is there.
bool IsSpecialFile(const std::string& FileName);

} // namespace platform
