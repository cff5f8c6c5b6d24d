#pragma once
// The file-system questions behind where the tool keeps its files: whether a
// folder takes new files, the user's own configuration folder, and the first
// start's copy of what an installed package brings.
#include <string>

namespace platform {

// True when this process may create files in Folder (it exists and is writable).
bool FolderWritable(const std::string& Folder);

// The user's home folder: $HOME, else (on POSIX systems) the user's entry in
// the password database; empty when neither gives one.
std::string HomeFolder();

// $XDG_CONFIG_HOME/<Program>, or ~/.config/<Program> when that variable is
// unset or not absolute; empty when neither can be found.
std::string UserConfigFolder(const std::string& Program);

// Whether the tool's files may live in the user's configuration folder when
// the executable's folder takes no files. Not on Windows: there they stay
// beside the executable.
bool ToolFilesMayMoveToUserFolder();

// A file an installed package brings in <prefix>/share/<program>, copied to
// Target whole or not at all; true when it copied. Not on Windows, where the
// tool's files lie beside the executable: nothing is copied there.
bool CopyInstalledFile(const std::string& Installed, const std::string& Target);

// Creates Folder and its missing parents (0700 for the ones it creates);
// true when it exists afterwards.
bool MakeFolders(const std::string& Folder);

} // namespace platform
