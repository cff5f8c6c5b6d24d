#pragma once
// dorvikctl's command line: one command, its arguments, --port, --capture and
// the options of single commands.
#include "app/GemSession.h"
#include "tools/cli/ToolRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace dorvikctl {

struct TCommandLine {
    // CompletionRows: the names `set` takes, for the shell's completion (--completion-rows).
    enum class TCommand { Read, Set, Write, History, Restore, Undo, Ports, CompletionRows };
    TCommand Command = TCommand::Read;
    std::string Port = "COM2"; // COM1..COM4, or a device path
    std::string Capture;       // --capture FILE: every byte on the port, appended to FILE
    bool Json = false;         // --json: one JSON object for the outcome (history: one an entry)
    std::string Row;           // set: a row number or a row name
    bool On = false;           // set: on or off
    TWrittenFlags Flags{};     // write: the four flag bytes
    int Entry = 0;             // restore: the history entry, 1 for the first line
    bool Yes = false;          // restore, undo: write without asking
    bool AnyPort = false;      // restore: an entry read on another port is taken too
    // --poll-cycle, or DORVIKCTL_POLL_CYCLE set: the link runs on the window's
    // 100 ms poll cycle instead of as soon as the port has bytes.
    bool PollCycle = false;
};

// Args: the program's arguments, without its name. Nothing, with Error set,
// when they do not make a command; nothing, with Error empty, for -h/--help
// and --version. Request, when given, says which.
// Json, when given, says whether --json was asked, even of a line that
// makes no command (once its options could be read).
std::optional<TCommandLine> ParseCommandLine(const std::vector<std::string>& Args,
                                             std::string& Error,
                                             toolcli::Request* Request = nullptr,
                                             bool* Json = nullptr);

std::string HelpText();

} // namespace dorvikctl
