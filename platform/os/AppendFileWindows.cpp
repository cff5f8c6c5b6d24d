/*
 * Appends a line to a disk file, or replaces bytes at a known offset, through Win32 handles, and
 * flushes before reporting success. AppendLine holds an exclusive lock from finding the end until
 * after the flush, and can hand back the offset where the line starts. OverwriteInFile takes such
 * an offset and writes only if the bytes there still equal the expected ones.
 */
#include "platform/os/AppendFile.h"

#include <windows.h>

namespace platform {

namespace {

// The result is false in every case, so callers can return it directly or chain it after a failed
// step with ||. Call it before CloseHandle or another system call, which could replace the error
// code it reads.
bool fail(std::string* Why, const std::string& step) {
    if (Why)
        *Why = step + " (error " + std::to_string(GetLastError()) + ")";
    return false;
}

bool seek(HANDLE file, std::int64_t at) {
    LARGE_INTEGER to;
    to.QuadPart = at;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN);
}

} // namespace

bool AppendLine(const std::string& FileName, const std::string& Line, std::string* Why,
                std::int64_t* At) {
    const HANDLE file = CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(Why, "cannot open");
    if (GetFileType(file) != FILE_TYPE_DISK) { // a pipe, console or device
        CloseHandle(file);
        if (Why)
            *Why = "cannot open: not a regular file";
        return false;
    }
    // The other writers of the log wait while this one appends, so the end
    // found here is the end the line goes to.
    OVERLAPPED whole{};
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole);
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) || fail(Why, "cannot read");
    const std::int64_t end = size.QuadPart;
    // Starting as a newline lets an empty file, where nothing is read, take the line without a
    // separator.
    char last = '\n';
    DWORD got = 0;
    if (ok && end > 0 && !(seek(file, end - 1) && ReadFile(file, &last, 1, &got, nullptr) && got == 1))
        ok = fail(Why, "cannot read");
    const std::string bytes = last == '\n' ? Line : "\n" + Line;
    if (ok) {
        DWORD written = 0;
        const bool wrote = seek(file, end) &&
                           WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                     &written, nullptr) &&
                           written == bytes.size();
        if (!wrote) {
            ok = fail(Why, "cannot write");
            // Half a line would stay for good: the file goes back to its end before.
            if (written > 0 && !(seek(file, end) && SetEndOfFile(file)) && Why)
                *Why += " (and half a line is left: it could not be cut off)";
        } else if (!FlushFileBuffers(file)) {
            ok = fail(Why, "cannot flush to disk");
        }
    }
    // Skips the separator, if one was added: with 3 bytes "abc" and the line "x\n", 3 bytes are
    // written at 3 and At becomes 3 + 3 - 2 = 4.
    if (ok && At)
        *At = end + static_cast<std::int64_t>(bytes.size() - Line.size());
    if (locked)
        UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    return ok;
}

bool OverwriteInFile(const std::string& FileName, std::int64_t At, const std::string& Expected,
                     const std::string& Bytes, std::string* Why) {
    const HANDLE file = CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail(Why, "cannot open");
    std::string found(Expected.size(), '\0');
    DWORD got = 0;
    // A short read counts as a change too, so a file cut off inside the expected bytes is left
    // alone.
    if (GetFileType(file) != FILE_TYPE_DISK || !seek(file, At) ||
        !ReadFile(file, found.data(), static_cast<DWORD>(found.size()), &got, nullptr) ||
        got != found.size() || found != Expected) {
        CloseHandle(file);
        if (Why)
            *Why = "cannot write: the file changed";
        return false;
    }
    DWORD written = 0;
    // The comparison moved the file pointer past the bytes read, so it has to go back to At first.
    bool ok = (seek(file, At) &&
               WriteFile(file, Bytes.data(), static_cast<DWORD>(Bytes.size()), &written, nullptr) &&
               written == Bytes.size()) ||
              fail(Why, "cannot write");
    if (ok && !FlushFileBuffers(file))
        ok = fail(Why, "cannot flush to disk");
    CloseHandle(file);
    return ok;
}

} // namespace platform
