// The user folder questions that need the OS, on POSIX systems.
#include "platform/os/UserFolders.h"

#include "platform/os/WholeFile.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace platform {

bool FolderWritable(const std::string& Folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(Folder, ec))
        return false;
    // Creating an entry needs both write and search permission on the folder. access judges by the
    // real user id, not the effective one.
    return ::access(Folder.c_str(), W_OK | X_OK) == 0;
}

bool ToolFilesMayMoveToUserFolder() {
    return true;
}

bool CopyInstalledFile(const std::string& Installed, const std::string& Target) {
    std::string bytes;
    // The source is read completely before Target is touched, so an unreadable one leaves Target
    // as it was.
    if (!ReadWholeFile(Installed, bytes))
        return false;
    return WriteWholeFile(Target, bytes);
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset.
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        // pw_dir points into storage that getpwuid reuses; the return below copies it into a
        // string.
        home = pw ? pw->pw_dir : nullptr;
    }
    return home ? home : "";
}

} // namespace platform
