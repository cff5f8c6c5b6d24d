#include "app/FlagNamesFile.h"

#include "platform/os/Application.h"
#include "platform/os/UserFolders.h"

#include <filesystem>

namespace {

// The directory part of ExeName with its separator, as the names file's rule cuts it.
std::string exeDirectory(const std::string& ExeName, TPathStyle Style) {
    const std::string names = FlagNamesPath(ExeName, Style);
    return names.substr(0, names.size() - std::string("gem.dat").size());
}

std::string inFolder(const std::string& Folder, const std::string& Name) {
    return Folder + (platform::NativePathStyle() == TPathStyle::Windows ? "\\" : "/") + Name;
}

bool isThere(const std::string& Path) {
    std::error_code ec;
    return std::filesystem::symlink_status(Path, ec).type() != std::filesystem::file_type::not_found;
}

bool isRegularFile(const std::string& Path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(Path, ec);
}

// A file of the tool that an earlier version kept beside an installed
// executable, copied into the user's folder while that has none.
void takeOver(const std::string& ExeName, const std::string& UserFolder, const char* Name) {
    const std::string old = BesideExecutablePath(ExeName, Name);
    const std::string mine = inFolder(UserFolder, Name);
    if (isRegularFile(old) && !isThere(mine))
        platform::CopyUserFile(old, mine);
}

} // namespace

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

std::string BesideExecutablePath(const std::string& ExeName, const std::string& Name,
                                 TPathStyle Style) {
    return exeDirectory(ExeName, Style) + Name;
}

TFilesPlace ChooseFilesPlace(const TFilesFacts& Facts) {
    if (!Facts.HaveUserFolder)
        return TFilesPlace::BesideExecutable;
    if (Facts.Installed)
        return TFilesPlace::UserConfig;
    if (Facts.NamesFileBesideExe || Facts.ExeFolderTakesFiles)
        return TFilesPlace::BesideExecutable;
    return TFilesPlace::UserConfig;
}

std::string UserFilesFolder() {
    return platform::UserFilesFolder(platform::NativePathStyle() == TPathStyle::Windows ? "Dorvik"
                                                                                        : "dorvik");
}

std::string InstalledMarkPath(const std::string& ExeName, TPathStyle Style) {
    if (Style == TPathStyle::Windows)
        return BesideExecutablePath(ExeName, "Uninstall.exe", Style);
    return InstalledFlagNamesPath(ExeName, Style);
}

std::string InstalledFlagNamesPath(const std::string& ExeName, TPathStyle Style) {
    if (Style == TPathStyle::Windows)
        return BesideExecutablePath(ExeName, "first-start\\gem.dat", Style);
    // <prefix>/bin/ -> <prefix>/share/dorvik/gem.dat
    std::string bin = exeDirectory(ExeName, Style);
    while (bin.size() > 1 && bin.back() == '/')
        bin.pop_back();
    const std::size_t cut = bin.find_last_of('/');
    const std::string prefix = cut == std::string::npos ? std::string() : bin.substr(0, cut + 1);
    return prefix + "share/dorvik/gem.dat";
}

std::string FlagNamesFileName(const std::string& ExeName) {
    const std::string beside = FlagNamesPath(ExeName);
    const std::string exeFolder = exeDirectory(ExeName, platform::NativePathStyle());
    const std::string userFolder = UserFilesFolder();
    std::error_code ec;
    // Only a folder that is there and refuses files moves them; a folder that
    // is not there at all is reported by the load and the save as before.
    const bool refusesFiles =
        std::filesystem::is_directory(exeFolder, ec) && !platform::FolderWritable(exeFolder);
    const TFilesFacts facts{isRegularFile(InstalledMarkPath(ExeName)), isThere(beside),
                            !refusesFiles, !userFolder.empty()};
    if (ChooseFilesPlace(facts) == TFilesPlace::BesideExecutable)
        return beside;
    // A folder that cannot be made shows as the save's own failure.
    platform::MakeFolders(userFolder);
    takeOver(ExeName, userFolder, "gem.dat");
    takeOver(ExeName, userFolder, HistoryFileName);
    return inFolder(userFolder, "gem.dat");
}

bool CopyInstalledFlagNames(const std::string& ExeName) {
    // A build folder has no installed names file: nothing to copy there.
    const std::string names = FlagNamesFileName(ExeName);
    if (isThere(names) || names == FlagNamesPath(ExeName))
        return false;
    return platform::CopyUserFile(InstalledFlagNamesPath(ExeName), names);
}

std::string ToolFileName(const std::string& Name, const std::string& ExeName) {
    const std::string names = FlagNamesFileName(ExeName);
    return names.substr(0, names.size() - std::string("gem.dat").size()) + Name;
}
