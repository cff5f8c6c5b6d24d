#pragma once
// Appending a record to a log that other processes append to as well: the
// record goes out in one write at the file's end, and is on disk when the call
// returns, so no reader ever sees half a line and a crash loses nothing that
// was reported written.
#include <string>

namespace platform {

// Creates the file (0644) when it is missing. False, with Why set, when it
// cannot be opened, written whole or flushed to disk.
bool AppendToFile(const std::string& FileName, const std::string& Bytes,
                  std::string* Why = nullptr);

} // namespace platform
