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
bool WriteWholeFile(const std::string& FileName, const std::string& Bytes,
                    std::string* Why = nullptr);

} // namespace platform
