#pragma once
// The flag names file gem.dat beside the executable: its path, and the folder
// rule that moves it (and the configuration history) to the user's own
// folder where the executable's folder takes no files. Reading and writing it
// is the item list's text load and save.
#include "platform/os/Application.h"
#include "platform/os/PathStyle.h"

#include <string>

using platform::TPathStyle;

// The directory of ExeName (cut after the last path delimiter; a trailing
// separator dropped unless the character before it is a delimiter too, so a
// drive root keeps its backslash) with the separator and "gem.dat" appended.
std::string FlagNamesPath(const std::string& ExeName,
                          TPathStyle Style = platform::NativePathStyle());

// Where the tool's files live. Beside the executable when a gem.dat is
// already there or that folder takes new files (every run from a build
// folder); otherwise, as for an install under /usr/bin, in the user's
// configuration folder. On Windows always beside the executable.
enum class TFilesPlace { BesideExecutable, UserConfig };
TFilesPlace ChooseFilesPlace(bool NamesFileBesideExe, bool ExeFolderWritable,
                             bool HaveUserConfigFolder);

// The user's configuration folder of the tool: $XDG_CONFIG_HOME/dorvik, or
// ~/.config/dorvik.
std::string UserFilesFolder();

// The path of gem.dat by the rules above for the executable ExeName (this
// one unless a test gives a path in a folder of its own), built anew on every
// call. When it lies in the user's folder, that folder is created if need be.
std::string FlagNamesFileName(const std::string& ExeName = platform::ExeName());

// The names file an installed package brings along, with the 16 names of the
// window's layout: <prefix>/share/dorvik/gem.dat for <prefix>/bin/<program>.
std::string InstalledFlagNamesPath(const std::string& ExeName);

// On a first start of an installed tool, when its gem.dat (in the user's
// folder, see above) is not there yet: a copy of the installed names file put
// there, whole or not at all. True when it copied one. A run from a build
// folder (no installed names file), or one whose gem.dat is there, copies
// nothing.
bool CopyInstalledFlagNames(const std::string& ExeName = platform::ExeName());

// Another file of the tool, in the folder where gem.dat is.
std::string ToolFileName(const std::string& Name, const std::string& ExeName = platform::ExeName());
