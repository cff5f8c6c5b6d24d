#pragma once
// One received trace record, as the viewer shows it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace traceview {

struct TraceRow {
    std::uint64_t wParam = 0;
    std::uint32_t CodeOffset = 0;
    std::int32_t LineNumber = 0;
    std::uint16_t UtcTime[8] = {}; // year, month, day of week, day, hour, minute, second, ms
    std::uint8_t Level = 0;
    std::string Symbol;   // Location up to its last blank
    std::string UnitFile; // Location after its last blank
    std::string MessageText;
};

// Checks lengths and NULs; on failure returns false and says why.
bool ParseRecord(std::span<const std::uint8_t> bytes, std::uint32_t cbData, TraceRow& row,
                 std::string& why);

// "2026-12-15T23:14:15.123Z" from the record's UTC fields.
std::string UtcText(const TraceRow& row);

// One line of --print: tab-separated UTC time, wParam, code offset, unit:line,
// level, symbol, text. Tabs, line breaks and backslashes in texts are escaped.
std::string PrintLine(const TraceRow& row);

std::string Escape(const std::string& text);

} // namespace traceview
