// The user folder questions that need the OS, on POSIX systems.
#include "platform/os/UserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

bool FolderIsOwnForRoot(const std::string& Folder) {
    if (::geteuid() != 0)
        return true;
    // A folder not made yet is root's when the nearest one that is there is.
    std::filesystem::path folder(Folder);
    struct stat st {};
    while (::stat(folder.c_str(), &st) != 0) {
        if (!folder.has_parent_path() || folder.parent_path() == folder)
            return false;
        folder = folder.parent_path();
    }
    return S_ISDIR(st.st_mode) && st.st_uid == 0;
}

bool FolderWritable(const std::string& Folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(Folder, ec))
        return false;
    // Creating an entry needs both write and search permission on the folder. access judges by the
    // real user id, not the effective one.
    return ::access(Folder.c_str(), W_OK | X_OK) == 0;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home && FolderIsOwnForRoot(home))
        return home;
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string UserFilesFolder(const std::string& Program) {
    return UserConfigFolder(Program);
}

} // namespace platform
