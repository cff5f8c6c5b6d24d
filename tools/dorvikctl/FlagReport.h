#pragma once
// How dorvikctl prints a configuration: the five flag bytes, one line per row
// of the check list, or the same as JSON.
#include "app/GemSession.h"
#include "checklist/CheckListStrings.h"

#include <string>

namespace dorvikctl {

// "flags: 81 40 00 00 00" and " 0 [x] radio is present" for every row.
std::string FlagText(const TReadFlags& Flags, const TCheckListStrings& Names);
// Only the rows whose bit differs between Before and After.
std::string ChangedRowsText(const TReadFlags& Before, const TReadFlags& After,
                            const TCheckListStrings& Names);
// {"port": "COM2", "flags": [129, 64, 0, 0, 0], "rows": [{"row": 0, "name": ..., "set": true},
// ...]}
std::string FlagJson(const std::string& Port, const TReadFlags& Flags,
                     const TCheckListStrings& Names);

} // namespace dorvikctl
