#pragma once
// The trace record as it travels to a viewer: its wire layout, and the
// reading of one record back into its fields, for viewers and tests.
#include <cstddef>
#include <cstdint>
#include <string>

// Wire layout of one record: packed, little-endian.
namespace TTraceRecord {
inline constexpr int RecordLength = 0; // u32: 29 + a + 1 + b + 1
inline constexpr int CodeOffset = 4;   // u32: caller address minus AddrDelta
inline constexpr int LineNumber = 8;   // i32
inline constexpr int UtcTime = 12;     // 8 x u16, SYSTEMTIME order
inline constexpr int Level = 28;       // u8
inline constexpr int Location = 29;    // symbol, blank, unit file name, NUL
inline constexpr int HeaderSize = 29;
inline constexpr int MaxTextLength = 255;
} // namespace TTraceRecord

// The fields of one record.
struct TTraceFields {
    std::uint32_t RecordLength = 0;
    std::uint32_t CodeOffset = 0;
    std::int32_t LineNumber = 0;
    std::uint16_t UtcTime[8] = {}; // year, month, day of week, day, hour, minute, second, ms
    std::uint8_t Level = 0;
    std::string Location;
    std::string MessageText;
};

// Reads the record of Size bytes. False, with Why set, when its length field
// or its two NUL-ended texts do not fill it exactly.
bool ReadTraceRecord(const std::uint8_t* Bytes, std::size_t Size, TTraceFields& Out,
                     std::string& Why);
