#pragma once
// The flag names file gem.dat beside the executable: its path, and the folder
// rule that moves it (and the configuration history) to the user's own
// folder for an installed tool. Reading and writing it is the item list's
// text load and save.
#include "platform/os/Application.h"
#include "platform/os/PathStyle.h"

#include <string>

using platform::TPathStyle;

// The directory of ExeName (cut after the last path delimiter; a trailing
// separator dropped unless the character before it is a delimiter too, so a
// drive root keeps its backslash) with the separator and "gem.dat" appended.
std::string FlagNamesPath(const std::string& ExeName,
                          TPathStyle Style = platform::NativePathStyle());

// Another file in the executable's directory, by the same rule.
std::string BesideExecutablePath(const std::string& ExeName, const std::string& Name,
                                 TPathStyle Style = platform::NativePathStyle());

// What decides where the tool keeps gem.dat and the history.
struct TFilesFacts {
    bool Installed;           // the package or the installer put this executable there
    bool NamesFileBesideExe;  // a gem.dat lies beside the executable
    bool ExeFolderTakesFiles; // this process may create files beside the executable
    bool HaveUserFolder;      // the user's own folder for the tool is known
};

// An installed tool keeps them in the user's folder, whoever runs it (root
// too, who may write into the install folder). A copy that a user built or
// unpacked into a folder of their own keeps them beside the executable; so
// does one put by hand into a folder that holds a gem.dat. One in a folder
// that takes no files and holds no gem.dat uses the user's folder as well, or
// every save would fail.
enum class TFilesPlace { BesideExecutable, UserConfig };
TFilesPlace ChooseFilesPlace(const TFilesFacts& Facts);

// The user's folder of the tool: $XDG_CONFIG_HOME/dorvik (~/.config/dorvik)
// on Linux, %APPDATA%\Dorvik on Windows; empty when there is none.
std::string UserFilesFolder();

// What marks an installed executable ExeName. Linux: the names file that the
// package brings in <prefix>/share/dorvik/gem.dat for <prefix>/bin/<program>,
// written by the install and by nothing else (a build folder has no share/,
// and the test does not depend on who may write where, which root may
// always). Windows: the installer's Uninstall.exe beside the program, which
// the ZIP does not hold and the uninstall removes.
std::string InstalledMarkPath(const std::string& ExeName,
                              TPathStyle Style = platform::NativePathStyle());

// The names file an installed package brings along, with the 16 names of the
// window's layout: <prefix>/share/dorvik/gem.dat on Linux, the installer's
// first-start\gem.dat beside the program on Windows.
std::string InstalledFlagNamesPath(const std::string& ExeName,
                                   TPathStyle Style = platform::NativePathStyle());

// The path of gem.dat by the rules above for the executable ExeName (this
// one unless a test gives a path in a folder of its own), built anew on every
// call. When it lies in the user's folder, that folder is created if need be,
// and a gem.dat or history that an earlier version wrote beside the
// executable is copied there while the user's folder has none of its own
// (the old file stays where it is: other users may still need it).
std::string FlagNamesFileName(const std::string& ExeName = platform::ExeName());

// On a first start of an installed tool, when its gem.dat (in the user's
// folder, see above) is not there yet: a copy of the installed names file put
// there, whole or not at all. True when it copied one. A run from a build
// folder (no installed names file), or one whose gem.dat is there, copies
// nothing.
bool CopyInstalledFlagNames(const std::string& ExeName = platform::ExeName());

// Another file of the tool, in the folder where gem.dat is.
std::string ToolFileName(const std::string& Name, const std::string& ExeName = platform::ExeName());

// The history's file name, which the takeover above copies along with gem.dat.
inline constexpr const char* HistoryFileName = "gem-history.log";
