#pragma once
// The flag names file gem.dat beside the executable: its path and the raw
// reading and writing of its bytes. Splitting into lines and joining with
// CR LF is the string list's text rule.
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

// The whole file, byte for byte. False when it cannot be opened or read.
bool ReadFlagNamesFile(const std::string& Path, std::string& Bytes);

// Writes the bytes to a new file beside Path and renames it over Path, so
// the file holds either the old names or all of the new ones. False, with
// the old file untouched, when any step fails.
bool WriteFlagNamesFile(const std::string& Path, const std::string& Bytes);
