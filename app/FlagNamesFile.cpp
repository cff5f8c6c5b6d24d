#include "app/FlagNamesFile.h"

#include "platform/os/Application.h"
#include "platform/os/UserFolders.h"

#include <filesystem>

std::string FlagNamesPath(const std::string& ExeName, TPathStyle Style) {
    const bool windows = Style == TPathStyle::Windows;
    const std::string delimiters = windows ? "\\/:" : "/";
    const char separator = windows ? '\\' : '/';
    const auto isDelimiter = [&](char c) { return delimiters.find(c) != std::string::npos; };

    const std::size_t cut = ExeName.find_last_of(delimiters);
    std::string dir = cut == std::string::npos ? std::string() : ExeName.substr(0, cut + 1);
    // A drive root ("C:\" or "C:/") keeps its separator, and a directory part
    // that ends at the drive colon ("C:") keeps the colon.
    if (!dir.empty() && dir.back() != ':' && !(dir.size() >= 2 && isDelimiter(dir[dir.size() - 2])))
        dir.pop_back();
    return dir + separator + "gem.dat";
}

TFilesPlace ChooseFilesPlace(bool NamesFileBesideExe, bool ExeFolderWritable,
                             bool HaveUserConfigFolder) {
    if (NamesFileBesideExe || ExeFolderWritable || !HaveUserConfigFolder)
        return TFilesPlace::BesideExecutable;
    return TFilesPlace::UserConfig;
}

std::string UserFilesFolder() {
    return platform::UserConfigFolder("dorvik");
}

std::string FlagNamesFileName(const std::string& ExeName) {
    const std::string beside = FlagNamesPath(ExeName);
    if (!platform::ToolFilesMayMoveToUserFolder())
        return beside;
    std::error_code ec;
    const std::string exeFolder = beside.substr(0, beside.size() - std::string("gem.dat").size());
    const std::string userFolder = UserFilesFolder();
    // Only a folder that is there and refuses files moves them; a folder that
    // is not there at all is reported by the load and the save as before.
    const bool refusesFiles =
        std::filesystem::is_directory(exeFolder, ec) && !platform::FolderWritable(exeFolder);
    const TFilesPlace place =
        ChooseFilesPlace(std::filesystem::exists(beside, ec), !refusesFiles, !userFolder.empty());
    if (place == TFilesPlace::BesideExecutable)
        return beside;
    // A folder that cannot be made shows as the save's own failure.
    platform::MakeFolders(userFolder);
    return userFolder + "/gem.dat";
}

std::string InstalledFlagNamesPath(const std::string& ExeName) {
    const std::filesystem::path bin = std::filesystem::path(ExeName).parent_path();
    return (bin.parent_path() / "share" / "dorvik" / "gem.dat").string();
}

bool CopyInstalledFlagNames(const std::string& ExeName) {
    // A build folder has no share/dorvik beside its bin: nothing to copy there.
    const std::string names = FlagNamesFileName(ExeName);
    std::error_code ec;
    if (std::filesystem::symlink_status(names, ec).type() != std::filesystem::file_type::not_found)
        return false;
    return platform::CopyInstalledFile(InstalledFlagNamesPath(ExeName), names);
}

std::string ToolFileName(const std::string& Name, const std::string& ExeName) {
    const std::string names = FlagNamesFileName(ExeName);
    return names.substr(0, names.size() - std::string("gem.dat").size()) + Name;
}
