#pragma once
// The OS half of WriteWholeFile (WholeFile.h): one file per OS,
// WholeFilePosix.cpp and WholeFileWindows.cpp.
#include <string>

namespace platform {

enum class ReplaceFailure { None, CannotCreate, CannotWrite };

// Writes Bytes to a new file beside FileName and renames it over FileName once
// every byte is on disk; on failure the old file is untouched.
ReplaceFailure ReplaceFileBytes(const std::string& FileName, const std::string& Bytes);

// A new name for a save's temporary file beside the file named TargetName
// (without directory), as IsSaveTemporaryName recognises it.
std::string NewSaveTemporaryName(const std::string& TargetName);

} // namespace platform
