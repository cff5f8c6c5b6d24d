/*
 * Works out a program's per-user settings folder, tests whether a folder can be written to, and
 * creates a folder with its missing parents. Failure shows only in the result: false, or an empty
 * string when no home folder is known.
 */
#include "platform/UserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

bool FolderWritable(const std::string& Folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(Folder, ec))
        return false;
#ifdef _WIN32
    return _access(Folder.c_str(), 2) == 0;
#else
    // Creating a file in a folder takes search permission besides write permission.
    return ::access(Folder.c_str(), W_OK | X_OK) == 0;
#endif
}

std::string UserConfigFolder(const std::string& Program) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative path is passed over, and HOME decides instead.
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/" + Program;
    const char* home = std::getenv("HOME");
#ifndef _WIN32
    if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
#endif
    if (!home || !*home)
        return {};
    return std::string(home) + "/.config/" + Program;
}

bool MakeFolders(const std::string& Folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(Folder, ec))
        return true;
    const std::filesystem::path path(Folder);
    // Missing parents are made first; the recursion stops at the root, which is its own parent.
    if (path.has_parent_path() && path.parent_path() != path &&
        !MakeFolders(path.parent_path().string()))
        return false;
    // If another process creates the folder in the meantime, the second test still counts that as
    // success.
    if (!std::filesystem::create_directory(path, ec) && !std::filesystem::is_directory(path, ec))
        return false;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    return true;
}

} // namespace platform
