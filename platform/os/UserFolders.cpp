/*
 * Works out a program's configuration folder from the environment or the home folder, and creates
 * folders along with their parents. Finding the path creates nothing.
 */
#include "platform/os/UserFolders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

// FolderIsOwnForRoot, FolderWritable, HomeFolder and UserFilesFolder: one
// file per OS (UserFoldersPosix.cpp, UserFoldersWindows.cpp).

std::string UserConfigFolder(const std::string& Program) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/' && FolderIsOwnForRoot(xdg))
        return std::string(xdg) + "/" + Program;
    const std::string home = HomeFolder();
    if (home.empty())
        return {};
    return home + "/.config/" + Program;
}

bool MakeFolders(const std::string& Folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(Folder, ec))
        return true;
    const std::filesystem::path path(Folder);
    // The recursion ends at an existing folder, a root (its own parent) or a relative name without
    // a parent.
    if (path.has_parent_path() && path.parent_path() != path &&
        !MakeFolders(path.parent_path().string()))
        return false;
    // Creation also reports false when the folder already exists, perhaps made meanwhile by
    // another process, hence the second check.
    if (!std::filesystem::create_directory(path, ec) && !std::filesystem::is_directory(path, ec))
        return false;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    return true;
}

} // namespace platform
