/*
 * Appends one record with a single WriteFile and then flushes it, so true is returned only after
 * both steps succeed. Once the file is open, every path closes the handle before returning.
 */
#include "platform/os/AppendFile.h"

#include <windows.h>

namespace platform {

namespace {

bool fail(std::string* Why, const std::string& step) {
    if (Why)
        *Why = step + " (error " + std::to_string(GetLastError()) + ")";
    return false;
}

} // namespace

bool AppendToFile(const std::string& FileName, const std::string& Bytes, std::string* Why) {
    // FILE_APPEND_DATA alone: every write goes to the end of the file.
    const HANDLE file =
        CreateFileA(FileName.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(Why, "cannot open");
    if (GetFileType(file) != FILE_TYPE_DISK) { // a pipe, console or device
        CloseHandle(file);
        // Set directly, because fail would append a GetLastError code that need not belong to this
        // refusal.
        if (Why)
            *Why = "cannot open: not a regular file";
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr) &&
              written == Bytes.size();
    // fail has to run before CloseHandle: it reads GetLastError, which a later system call may
    // overwrite.
    if (!ok)
        fail(Why, "cannot write");
    else if (!FlushFileBuffers(file))
        ok = fail(Why, "cannot flush to disk");
    CloseHandle(file);
    return ok;
}

} // namespace platform
