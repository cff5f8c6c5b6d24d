#pragma once
// Files read and written in one piece. A write goes to a new file beside the
// target, which is renamed over it only once every byte is on disk: the file
// holds either its old contents or all of the new ones.
#include <string>

namespace platform {

// The whole file, byte for byte. False, with Why set, when it cannot be
// opened (a directory cannot) or read.
bool ReadWholeFile(const std::string& FileName, std::string& Bytes, std::string* Why = nullptr);

// False, with Why set and the old file untouched, when any step fails.
// The new file is written as "<name>.dorvik-save-XXXXXX.tmp" beside the
// target (XXXXXX: six letters or digits). Files of that pattern left by a save
// that was killed are removed first; one that a running save holds is not.
bool WriteWholeFile(const std::string& FileName, const std::string& Bytes,
                    std::string* Why = nullptr);

// Whether a directory entry's name is that of a temporary file of a save of
// the file named TargetName (without directory).
bool IsSaveTemporaryName(const std::string& EntryName, const std::string& TargetName);

} // namespace platform
