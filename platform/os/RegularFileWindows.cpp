// Opening regular files on Windows: a disk file only (not a pipe, console or
// device), checked on the open handle.
#include "platform/os/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {

// Shared failure exit: fills whichever of Result and Why the caller gave and returns the null
// file.
UniqueFile refuse(TOpenResult result, const std::string& why, TOpenResult* Result,
                  std::string* Why) {
    if (Result)
        *Result = result;
    if (Why)
        *Why = why;
    return nullptr;
}

// Judges the open handle rather than the name, so what is checked is what will be read. The handle
// still belongs to the FILE and must not be closed here.
bool isDiskFile(std::FILE* file) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

UniqueFile OpenRegularFile(const std::string& FileName, TOpenResult* Result, std::string* Why) {
    const DWORD attributes = GetFileAttributesA(FileName.c_str());
    // Folders are sorted out first, because fopen fails on them with an error that would be
    // reported as Failed. When the attributes cannot be read, fopen's errno decides the result.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return refuse(TOpenResult::NotRegular, "a folder, not a file", Result, Why);
    std::FILE* file = std::fopen(FileName.c_str(), "rb");
    if (!file) {
        const int error = errno;
        if (error == ENOENT)
            return refuse(TOpenResult::Missing, "there is no such file", Result, Why);
        return refuse(TOpenResult::Failed, std::strerror(error), Result, Why);
    }
    if (!isDiskFile(file)) {
        // Closed by hand, since no UniqueFile owns the file yet.
        std::fclose(file);
        return refuse(TOpenResult::NotRegular, "not a regular file", Result, Why);
    }
    if (Result)
        *Result = TOpenResult::Opened;
    return UniqueFile(file);
}

std::int64_t OpenFileSize(std::FILE* File) {
    // Asking the system for the size leaves the stream's read position where it was.
    LARGE_INTEGER size{};
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(File)));
    return GetFileSizeEx(handle, &size) ? static_cast<std::int64_t>(size.QuadPart) : -1;
}

bool SeekOpenFile(std::FILE* File, std::int64_t Offset) {
    // long has 32 bits on Windows, so plain fseek could not reach offsets from 2 GB on.
    return _fseeki64(File, Offset, SEEK_SET) == 0;
}

bool IsSpecialFile(const std::string& FileName) {
    const DWORD attributes = GetFileAttributesA(FileName.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing name would
    // pass for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace platform
