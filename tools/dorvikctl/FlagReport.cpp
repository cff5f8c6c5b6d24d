/*
 * Renders flag bytes, check list rows and history entries as terminal text or JSON. The text and
 * JSON forms share the same helpers for the number of rows, a row's bit and its name, so they
 * agree on what they list. Names are converted from code-page text to UTF-8 on the way out. The
 * functions return what they build and print nothing themselves.
 */
#include "FlagReport.h"

#include "JsonReport.h"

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
    // Each flag byte holds eight rows, and the flags run from FirstFlagByte to the end of eight
    // data bytes, which gives 40 rows. A list of 45 names is cut to 40; one of 12 stays at 12.
    return std::min(Names.Count(), 8 * (8 - FirstFlagByte));
}

// GetConfigBit reads from a bus message, so the flags are first copied to the place they have in
// one.
bool rowSet(const TReadFlags& Flags, int Row) {
    TBusMessage msg;
    std::copy(Flags.begin(), Flags.end(), msg.Data + FirstFlagByte);
    return GetConfigBit(msg, Row, FirstFlagByte);
}

std::string rowLine(const TReadFlags& Flags, const TCheckListStrings& Names, int Row) {
    // Only the number and the box go through the buffer, as in " 7 [x] ", seven characters and the
    // end. The name is appended as a string, so its length does not matter.
    char head[16];
    std::snprintf(head, sizeof head, "%2d %s ", Row, rowSet(Flags, Row) ? "[x]" : "[ ]");
    return head + nameText(Names, Row) + "\n";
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
    // Stops at the shorter of the list and Rows, and skips rows without a name, so the line number
    // in the output need not be the row number.
    for (int row = 0; row < std::min(Names.Count(), Rows); ++row)
        if (!Names.Strings(row).empty())
            out += nameText(Names, row) + "\n";
    return out;
}

std::string ChangedRowsText(const TReadFlags& Before, const TReadFlags& After,
                            const TCheckListStrings& Names) {
    // Stays empty when no listed row differs. A flag that After clears is shown as "[ ]".
    std::string out;
    for (int row = 0; row < flagRows(Names); ++row)
        if (rowSet(Before, row) != rowSet(After, row))
            out += rowLine(After, Names, row);
    return out;
}

namespace {
QJsonObject rowJson(const TReadFlags& Flags, const TCheckListStrings& Names, int Row) {
    return QJsonObject{{"row", Row},
                       {"name", JsonText(nameText(Names, Row))},
                       {"set", rowSet(Flags, Row)}};
}
} // namespace

QJsonObject FlagJson(const TReadFlags& Flags, const TCheckListStrings& Names) {
    QJsonArray rows;
    for (int row = 0; row < flagRows(Names); ++row)
        rows.append(rowJson(Flags, Names, row));
    return QJsonObject{{"flags", JsonBytes(Flags)}, {"rows", rows}};
}

QJsonArray ChangedRowsJson(const TReadFlags& Before, const TReadFlags& After,
                           const TCheckListStrings& Names) {
    // Uses the same comparison as ChangedRowsText, so both report the same rows.
    QJsonArray rows;
    for (int row = 0; row < flagRows(Names); ++row)
        if (rowSet(Before, row) != rowSet(After, row))
            rows.append(rowJson(After, Names, row));
    return rows;
}

std::string HistoryEntryJson(int Number, const THistoryEntry& Entry) {
    QJsonObject entry{{"entry", Number}};
    switch (Entry.Kind) {
    case THistoryEntry::TKind::Read:
        entry.insert("time", JsonText(Entry.Time));
        entry.insert("kind", "read");
        entry.insert("port", JsonText(Entry.Port));
        entry.insert("flags", JsonBytes(Entry.Flags));
        break;
    case THistoryEntry::TKind::Write:
        entry.insert("time", JsonText(Entry.Time));
        entry.insert("kind", "write");
        entry.insert("port", JsonText(Entry.Port));
        entry.insert("before", JsonBytes(Entry.Before));
        entry.insert("written", JsonBytes(Entry.Written));
        entry.insert("outcome", JsonText(Entry.Outcome));
        // The entry keeps its outcome as text, so it is compared with the text for Pending. A
        // write still recorded that way gets the extra note.
        if (Entry.Outcome == WriteOutcomeText(TWriteOutcome::Pending))
            entry.insert("note", JsonText(InterruptedText));
        break;
    case THistoryEntry::TKind::Unknown:
        // Whatever the line holds, the JSON stays valid UTF-8.
        entry.insert("kind", "unknown");
        entry.insert("line", JsonText(Entry.Line));
        break;
    }
    return JsonLine(entry);
}

} // namespace dorvikctl
