#pragma once
// The flag names file gem.dat beside the executable: its path. Reading and
// writing it is the item list's text load and save.
#include <string>

// How a system writes paths. POSIX: directories end at "/". Windows: at a
// backslash, at a slash (Windows takes both) and at the drive colon, and
// the backslash goes before a file name.
enum class TPathStyle { Posix, Windows };
#ifdef _WIN32
inline constexpr TPathStyle NativePathStyle = TPathStyle::Windows;
#else
inline constexpr TPathStyle NativePathStyle = TPathStyle::Posix;
#endif

// The directory of ExeName (cut after the last path delimiter; a trailing
// separator dropped unless the character before it is a delimiter too, so a
// drive root keeps its backslash) with the separator and "gem.dat" appended.
std::string FlagNamesPath(const std::string& ExeName, TPathStyle Style = NativePathStyle);

// FlagNamesPath of the running executable, built anew on every call.
std::string FlagNamesFileName();

// Tests run many windows from one shared test binary: they point the path
// rule at an executable path of their own (in a directory of their own).
// An empty string restores the real executable's path.
void SetFlagNamesExeName(const std::string& ExeName);
