#pragma once
// How the system this program runs on writes paths.
namespace platform {

// POSIX: directories end at "/". Windows: at a backslash, at a slash (Windows
// takes both) and at the drive colon, and the backslash goes before a file name.
enum class TPathStyle { Posix, Windows };

// The style of this system (one file per OS).
TPathStyle NativePathStyle();

} // namespace platform
