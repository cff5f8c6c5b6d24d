/*
 * Validates a received record from the outside in, first its size and then its two terminators.
 * Out is written only after the last check passes, so a refused record leaves it untouched.
 */
#include "trace/TraceRecord.h"

#include "platform/os/LittleEndian.h"

#include <cstring>

using platform::GetLE;

bool ReadTraceRecord(const std::uint8_t* Bytes, std::size_t Size, TTraceFields& Out,
                     std::string& Why) {
    constexpr std::size_t head = TTraceRecord::HeaderSize;
    // 29 header bytes plus two NULs make 31; below that, the fixed-offset reads further down could
    // run past the buffer.
    if (Size < head + 2) {
        Why = "record of " + std::to_string(Size) + " bytes is shorter than the least 31";
        return false;
    }
    const std::uint8_t* p = Bytes;
    const std::uint32_t length = static_cast<std::uint32_t>(GetLE(p, 4));
    if (length != Size) {
        Why = "RecordLength " + std::to_string(length) + " differs from the " +
              std::to_string(Size) + " bytes sent";
        return false;
    }
    const std::uint8_t* end = p + Size;
    const auto* locEnd = static_cast<const std::uint8_t*>(std::memchr(p + head, 0, Size - head));
    // A 31-byte record whose first NUL is at offset 30 fails here, since no byte remains for
    // MessageText.
    if (!locEnd || locEnd + 1 >= end) {
        Why = "Location has no NUL";
        return false;
    }
    const auto* textEnd =
        static_cast<const std::uint8_t*>(std::memchr(locEnd + 1, 0, end - (locEnd + 1)));
    if (!textEnd) {
        Why = "MessageText has no NUL";
        return false;
    }
    // The first NUL must be the final byte, so a text with an embedded NUL is refused, not cut
    // short.
    if (textEnd != end - 1) {
        Why = "bytes after the MessageText's NUL";
        return false;
    }
    Out.RecordLength = length;
    Out.CodeOffset = static_cast<std::uint32_t>(GetLE(p + TTraceRecord::CodeOffset, 4));
    Out.LineNumber = static_cast<std::int32_t>(GetLE(p + TTraceRecord::LineNumber, 4));
    for (int i = 0; i < 8; ++i)
        Out.UtcTime[i] = static_cast<std::uint16_t>(GetLE(p + TTraceRecord::UtcTime + 2 * i, 2));
    Out.Level = p[TTraceRecord::Level];
    // Both lengths leave out the NUL, so a 31-byte record yields two empty strings.
    Out.Location.assign(reinterpret_cast<const char*>(p + head), locEnd - (p + head));
    Out.MessageText.assign(reinterpret_cast<const char*>(locEnd + 1), textEnd - (locEnd + 1));
    return true;
}
