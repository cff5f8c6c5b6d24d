#pragma once
// The question before a restore or undo writes: "Write these flags? [y/N]",
// answered on the terminal (a console on Windows). The link's poll cycle keeps
// running while the user thinks, so the module stays in diagnostic mode.
#include <iosfwd>
#include <string>

namespace dorvikctl {

// Whether stdin is a terminal that can be asked: a terminal on POSIX systems;
// on Windows a console (one whose console mode can be read), not any
// character device: NUL is one too, and answers nothing.
bool CanAsk();

// Asks on Out and waits for a line on stdin; true only for "y" or "yes" (any
// case). An empty line, end of input or anything else is no.
bool AskToWrite(std::ostream& Out);

// Whether an answer typed to the question says yes: "y" or "yes" in any
// case, blanks ignored.
bool IsYes(std::string Answer);

// One line from stdin, without its end, while the event loop runs; what came
// before the end of input when none ends it. One file per OS.
std::string ReadAnswerLine();

} // namespace dorvikctl
