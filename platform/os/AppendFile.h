#pragma once
// Appending a record to a log that other processes append to as well: the
// record goes out in one write at the file's end, and is on disk when the call
// returns, so no reader ever sees half a line and a crash loses nothing that
// was reported written.
#include <cstdint>
#include <string>

namespace platform {

// Appends Line (ended by "\n") as a line of its own: when the file does not
// end in a line end (a line another writer left short), one goes first. Whole
// or not at all: the writers take turns by an exclusive lock of the file, and
// a short write (a full disk) is cut back to where the file ended. Creates the
// file (0644) when it is missing. False, with Why set, when it cannot be
// opened, written whole or flushed to disk. At, when given, gets the offset of
// Line's first byte in the file.
bool AppendLine(const std::string& FileName, const std::string& Line, std::string* Why = nullptr,
                std::int64_t* At = nullptr);

// Writes Bytes over the file's bytes at offset At, in place (a line appended
// before, completed), on disk when it returns; only when the file holds
// Expected there (of Bytes' length), so a file replaced meanwhile is left
// alone. False, with Why set, on failure.
bool OverwriteInFile(const std::string& FileName, std::int64_t At, const std::string& Expected,
                     const std::string& Bytes, std::string* Why = nullptr);

} // namespace platform
