#pragma once
// The file-system questions behind where the tool keeps its files: whether a
// folder takes new files, the user's own folder for the tool, and the first
// start's copies into it.
#include <string>

namespace platform {

// True unless this process runs as root and Folder is not a folder of root's
// own. Root may write into any user's folder and leave files there that the
// user cannot change; anyone else is stopped by the folder's own rights.
bool FolderIsOwnForRoot(const std::string& Folder);

// True when this process may create files in Folder (it exists and is writable).
bool FolderWritable(const std::string& Folder);

// The user's home folder: $HOME, else (on POSIX systems) the user's entry in
// the password database; empty when neither gives one. Root, who may write
// into anyone's folder, takes $HOME only when that folder is root's own (a
// sudo that kept the caller's HOME would otherwise leave root's files in the
// caller's home, where the caller cannot change them).
std::string HomeFolder();

// $XDG_CONFIG_HOME/<Program>, or ~/.config/<Program> when that variable is
// unset or not absolute (for root: or not root's own); empty when neither can
// be found. The same on every system: tests and POSIX builds use it.
std::string UserConfigFolder(const std::string& Program);

// Where this system keeps a program's per-user files: UserConfigFolder on
// POSIX systems, %APPDATA%\<Program> (the roaming application data folder)
// on Windows; empty when there is none.
std::string UserFilesFolder(const std::string& Program);

// Source copied to Target whole or not at all; true when it copied
// (UserFileCopy.cpp: the whole-file save).
bool CopyUserFile(const std::string& Source, const std::string& Target);

// Creates Folder and its missing parents (0700 for the ones it creates);
// true when it exists afterwards.
bool MakeFolders(const std::string& Folder);

} // namespace platform
