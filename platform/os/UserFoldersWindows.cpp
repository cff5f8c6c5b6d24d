// The user folder questions that need the OS, on Windows.
#include "platform/os/UserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <io.h>
#include <system_error>

namespace platform {

bool FolderWritable(const std::string& Folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(Folder, ec))
        return false;
    return _access(Folder.c_str(), 2) == 0;
}

bool ToolFilesMayMoveToUserFolder() {
    return false;
}

bool CopyInstalledFile(const std::string&, const std::string&) {
    return false;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

} // namespace platform
