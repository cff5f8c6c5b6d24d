#include "FlagReport.h"

#include "app/ConfigHistory.h"
#include "platform/os/AnsiText.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace dorvikctl {

namespace {

// The rows' names are code-page text; the terminal and JSON take UTF-8.
std::string nameText(const TCheckListStrings& Names, int Row) {
    return platform::FromAnsi(Names.Strings(Row)).toUtf8().toStdString();
}

// The rows listed: those with a flag (rows 0 to 39); rows further down in
// gem.dat have none.
int flagRows(const TCheckListStrings& Names) {
    return std::min(Names.Count(), 8 * (8 - FirstFlagByte));
}

bool rowSet(const TReadFlags& Flags, int Row) {
    TBusMessage msg;
    std::copy(Flags.begin(), Flags.end(), msg.Data + FirstFlagByte);
    return GetConfigBit(msg, Row, FirstFlagByte);
}

std::string rowLine(const TReadFlags& Flags, const TCheckListStrings& Names, int Row) {
    char head[16];
    std::snprintf(head, sizeof head, "%2d %s ", Row, rowSet(Flags, Row) ? "[x]" : "[ ]");
    return head + nameText(Names, Row) + "\n";
}

std::string jsonString(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

std::string FlagText(const TReadFlags& Flags, const TCheckListStrings& Names) {
    std::string out = "flags: " + FlagBytesText(Flags) + "\n";
    for (int row = 0; row < flagRows(Names); ++row)
        out += rowLine(Flags, Names, row);
    return out;
}

std::string RowNamesText(const TCheckListStrings& Names, int Rows) {
    std::string out;
    for (int row = 0; row < std::min(Names.Count(), Rows); ++row)
        if (!Names.Strings(row).empty())
            out += nameText(Names, row) + "\n";
    return out;
}

std::string ChangedRowsText(const TReadFlags& Before, const TReadFlags& After,
                            const TCheckListStrings& Names) {
    std::string out;
    for (int row = 0; row < flagRows(Names); ++row)
        if (rowSet(Before, row) != rowSet(After, row))
            out += rowLine(After, Names, row);
    return out;
}

std::string FlagJson(const std::string& Port, const TReadFlags& Flags,
                     const TCheckListStrings& Names) {
    std::string out = "{\"port\": " + jsonString(Port) + ", \"flags\": [";
    for (std::size_t i = 0; i < Flags.size(); ++i)
        out += (i ? ", " : "") + std::to_string(Flags[i]);
    out += "], \"rows\": [";
    for (int row = 0; row < flagRows(Names); ++row) {
        out += row ? ", " : "";
        out += "{\"row\": " + std::to_string(row) +
               ", \"name\": " + jsonString(nameText(Names, row)) +
               ", \"set\": " + (rowSet(Flags, row) ? "true" : "false") + "}";
    }
    return out + "]}\n";
}

namespace {
template <std::size_t N> std::string jsonBytes(const std::array<std::uint8_t, N>& Bytes) {
    std::string out = "[";
    for (std::size_t i = 0; i < N; ++i)
        out += (i ? ", " : "") + std::to_string(Bytes[i]);
    return out + "]";
}
} // namespace

std::string HistoryEntryJson(int Number, const THistoryEntry& Entry) {
    std::string out = "{\"entry\": " + std::to_string(Number);
    switch (Entry.Kind) {
    case THistoryEntry::TKind::Read:
        out += ", \"time\": " + jsonString(Entry.Time) +
               ", \"kind\": \"read\", \"port\": " + jsonString(Entry.Port) +
               ", \"flags\": " + jsonBytes(Entry.Flags);
        break;
    case THistoryEntry::TKind::Write:
        out += ", \"time\": " + jsonString(Entry.Time) +
               ", \"kind\": \"write\", \"port\": " + jsonString(Entry.Port) +
               ", \"before\": " + jsonBytes(Entry.Before) +
               ", \"written\": " + jsonBytes(Entry.Written) +
               ", \"outcome\": " + jsonString(Entry.Outcome);
        if (Entry.Outcome == WriteOutcomeText(TWriteOutcome::Pending))
            out += ", \"note\": " + jsonString(InterruptedText);
        break;
    case THistoryEntry::TKind::Unknown:
        // Whatever the line holds, the JSON stays valid UTF-8.
        out += ", \"kind\": \"unknown\", \"line\": " +
               jsonString(QString::fromUtf8(Entry.Line).toUtf8().toStdString());
        break;
    }
    return out + "}\n";
}

} // namespace dorvikctl
