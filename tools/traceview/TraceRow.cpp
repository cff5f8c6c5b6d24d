/*
 * Turns the bytes of one trace record into a TraceRow and formats rows as text. ParseRecord fills
 * every field but wParam, which is the caller's to set; PrintLine builds its line with UtcText and
 * Escape.
 */
#include "tools/traceview/TraceRow.h"

#include "trace/TraceRecord.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace traceview {

bool ParseRecord(std::span<const std::uint8_t> bytes, std::uint32_t cbData, TraceRow& row,
                 std::string& why) {
    if (bytes.size() != cbData) {
        why =
            "received " + std::to_string(bytes.size()) + " of " + std::to_string(cbData) + " bytes";
        return false;
    }
    TTraceFields fields;
    if (!ReadTraceRecord(bytes.data(), bytes.size(), fields, why))
        return false;
    // The row is written only from here on, so a record that fails a check leaves it untouched.
    row.CodeOffset = fields.CodeOffset;
    row.LineNumber = fields.LineNumber;
    std::copy(std::begin(fields.UtcTime), std::end(fields.UtcTime), row.UtcTime);
    row.Level = fields.Level;
    const std::string& location = fields.Location;
    // The last blank divides the location, as a symbol may hold blanks itself: "f(unsigned int)
    // Unit1.cpp" gives "f(unsigned int)" and "Unit1.cpp". Without a blank it is all symbol.
    const std::size_t blank = location.rfind(' ');
    row.Symbol = blank == std::string::npos ? location : location.substr(0, blank);
    row.UnitFile = blank == std::string::npos ? std::string() : location.substr(blank + 1);
    row.MessageText = std::move(fields.MessageText);
    return true;
}

std::string UtcText(const TraceRow& row) {
    char buf[64];
    // Index 2, the day of week, is skipped. Even 65535 in each field needs only 43 bytes with the
    // NUL.
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", row.UtcTime[0],
                  row.UtcTime[1], row.UtcTime[3], row.UtcTime[4], row.UtcTime[5], row.UtcTime[6],
                  row.UtcTime[7]);
    return buf;
}

std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        // Doubled so that a backslash followed by the letter t stays distinct from an escaped tab.
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string PrintLine(const TraceRow& row) {
    char offset[16];
    std::snprintf(offset, sizeof offset, "%08X", row.CodeOffset);
    return UtcText(row) + "\t" + std::to_string(row.wParam) + "\t" + offset + "\t" +
           Escape(row.UnitFile) + ":" + std::to_string(row.LineNumber) + "\t" +
           std::to_string(row.Level) + "\t" + Escape(row.Symbol) + "\t" + Escape(row.MessageText);
}

} // namespace traceview
