#include "tools/traceview/TraceRow.h"

#include <cstdio>
#include <cstring>

namespace traceview {

namespace {
constexpr std::size_t HeaderSize = 29;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
} // namespace

bool ParseRecord(const std::vector<std::uint8_t>& bytes, std::uint32_t cbData, TraceRow& row,
                 std::string& why) {
    if (bytes.size() != cbData) {
        why =
            "received " + std::to_string(bytes.size()) + " of " + std::to_string(cbData) + " bytes";
        return false;
    }
    if (bytes.size() < HeaderSize + 2) {
        why = "record of " + std::to_string(bytes.size()) + " bytes is shorter than the least 31";
        return false;
    }
    const std::uint8_t* p = bytes.data();
    const std::uint32_t length = le32(p);
    if (length != cbData) {
        why = "RecordLength " + std::to_string(length) + " differs from the " +
              std::to_string(cbData) + " bytes sent";
        return false;
    }
    const std::uint8_t* end = p + bytes.size();
    const auto* locEnd =
        static_cast<const std::uint8_t*>(std::memchr(p + HeaderSize, 0, bytes.size() - HeaderSize));
    if (!locEnd || locEnd + 1 >= end) {
        why = "Location has no NUL";
        return false;
    }
    const auto* textEnd =
        static_cast<const std::uint8_t*>(std::memchr(locEnd + 1, 0, end - (locEnd + 1)));
    if (!textEnd) {
        why = "MessageText has no NUL";
        return false;
    }
    if (textEnd != end - 1) {
        why = "bytes after the MessageText's NUL";
        return false;
    }
    row.CodeOffset = le32(p + 4);
    row.LineNumber = static_cast<std::int32_t>(le32(p + 8));
    for (int i = 0; i < 8; ++i)
        row.UtcTime[i] = static_cast<std::uint16_t>(p[12 + 2 * i] | p[13 + 2 * i] << 8);
    row.Level = p[28];
    const std::string location(reinterpret_cast<const char*>(p + HeaderSize),
                               locEnd - (p + HeaderSize));
    const std::size_t blank = location.rfind(' ');
    row.Symbol = blank == std::string::npos ? location : location.substr(0, blank);
    row.UnitFile = blank == std::string::npos ? std::string() : location.substr(blank + 1);
    row.MessageText.assign(reinterpret_cast<const char*>(locEnd + 1), textEnd - (locEnd + 1));
    return true;
}

std::string UtcText(const TraceRow& row) {
    char buf[64];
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
