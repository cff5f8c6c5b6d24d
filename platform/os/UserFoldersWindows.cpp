// The user folder questions that need the OS, on Windows.
#include "platform/os/UserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <io.h>
#include <system_error>

#include <windows.h>
#include <shlobj.h>

namespace platform {

// Rights on Windows are the folders' own; no user writes into another's profile.
bool FolderIsOwnForRoot(const std::string&) {
    return true;
}

bool FolderWritable(const std::string& Folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(Folder, ec))
        return false;
    return _access(Folder.c_str(), 2) == 0;
}

std::string HomeFolder() {
    const char* home = std::getenv("USERPROFILE");
    return home ? home : "";
}

std::string UserFilesFolder(const std::string& Program) {
    char folder[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK ||
        !folder[0])
        return {};
    return std::string(folder) + "\\" + Program;
}

} // namespace platform
