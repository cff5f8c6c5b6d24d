#pragma once
// How dorvikctl prints a configuration: the five flag bytes, one line per row
// of the check list, or the same as JSON.
#include "app/GemSession.h"
#include "checklist/CheckListStrings.h"

#include "app/ConfigHistory.h"

#include <QJsonArray>
#include <QJsonObject>

#include <string>

namespace dorvikctl {

// "flags: 81 40 00 00 00" and " 0 [x] radio is present" for every row.
std::string FlagText(const TReadFlags& Flags, const TCheckListStrings& Names);
// Only the rows whose bit differs between Before and After.
std::string ChangedRowsText(const TReadFlags& Before, const TReadFlags& After,
                            const TCheckListStrings& Names);
// The names of rows 0 to Rows-1 that have one, one a line: what `set` takes.
std::string RowNamesText(const TCheckListStrings& Names, int Rows);
// {"flags": [129, 64, 0, 0, 0], "rows": [{"row": 0, "name": ..., "set": true}, ...]}
QJsonObject FlagJson(const TReadFlags& Flags, const TCheckListStrings& Names);
// The rows whose bit differs between Before and After, as After has them.
QJsonArray ChangedRowsJson(const TReadFlags& Before, const TReadFlags& After,
                           const TCheckListStrings& Names);
// One history entry as one line of JSON:
// {"entry": 1, "time": "...", "kind": "read", "port": "COM2 /dev/ttyUSB0", "flags": [129, ...]}
// {"entry": 2, "time": "...", "kind": "write", "port": ..., "before": [...], "written": [...],
//  "outcome": "ok"}
// {"entry": 3, "kind": "unknown", "line": "..."} for a line that is neither.
std::string HistoryEntryJson(int Number, const THistoryEntry& Entry);

} // namespace dorvikctl
