#pragma once
// The question before a restore or undo writes: "Write these flags? [y/N]",
// answered on the terminal. The link's poll cycle keeps running while the user
// thinks, so the module stays in diagnostic mode.
#include <iosfwd>

namespace dorvikctl {

// Whether stdin is a terminal that can be asked.
bool CanAsk();

// Asks on Out and waits for a line on stdin; true only for "y" or "yes" (any
// case). An empty line, end of input or anything else is no.
bool AskToWrite(std::ostream& Out);

} // namespace dorvikctl
