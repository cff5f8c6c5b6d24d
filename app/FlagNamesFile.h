#pragma once
// The flag names file gem.dat beside the executable: its path. Reading and
// writing it is the item list's text load and save.
#include <string>

// The directory of ExeName (cut after the last path delimiter; the trailing
// delimiter dropped unless the character before it is a delimiter too) with
// the separator and "gem.dat" appended. On Windows the delimiters are the
// backslash and the drive colon; on POSIX the slash.
std::string FlagNamesPath(const std::string& ExeName);

// FlagNamesPath of the running executable, built anew on every call.
std::string FlagNamesFileName();

// Tests run many windows from one shared test binary: they point the path
// rule at an executable path of their own (in a directory of their own).
// An empty string restores the real executable's path.
void SetFlagNamesExeName(const std::string& ExeName);
