/*
 * Turns dorvikctl's arguments into a TCommandLine, or into an error text, and builds the help. A
 * Declared object registers the options on a ToolCommandLine, and both HelpText and
 * ParseCommandLine make one, so the help and the parser know the same options. Parsing goes in
 * stages: the Qt parser splits options from words, the option values are checked, then the first
 * word picks the command and the number of words after it is checked. Nothing here opens a port or
 * a file; a row name or history entry is checked for form at most.
 */
#include "CommandLine.h"
#include "ExitStatus.h"

#include "app/ConfigHistory.h"
#include "tools/cli/ToolCommandLine.h"
#include "tools/dorvikctl/OsTexts.h"

#include <cstdlib>

namespace dorvikctl {

namespace {

// A macro, not a constant, so that it joins the string literals of the --poll-cycle help as well
// as serving getenv.
#define PollCycleVariable "DORVIKCTL_POLL_CYCLE"

const QString Program = "dorvikctl";
const QString UsageLine = "[options] COMMAND";
// The command list; the ports line and the terminal's name are the system's own.
QString Description() {
    // Both texts go in through one arg() call, which replaces the two places of %2 alike and does
    // not look for markers inside the inserted text.
    const TOsTexts& os = OsTexts();
    return QString(
    "Reads and writes the configuration flags of the GEM (bus address 0x52) through the\n"
    "serial bus converter, as the Dorvik window does.\n"
    "\n"
    "Commands:\n"
    "  read                 start diagnostic mode, read the flags, stop; prints the five flag\n"
    "                       bytes and one line per row: number, [x] or [ ], name\n"
    "  set ROW on|off       set or clear one flag; ROW is a row number (0 to 31) or a row name\n"
    "  write \"B0 B1 B2 B3\"  write the four flag bytes a write carries (hex)\n"
    "  history              print the history of configurations, numbered\n"
    "  restore N [--any-port] [--yes]\n"
    "                       write back the flags of history entry N (a read, numbered as\n"
    "                       `history` prints them); an entry read on another port needs\n"
    "                       --any-port\n"
    "  undo [--yes]         revert the last successful write recorded for this port, if the\n"
    "                       module still holds what that write left\n"
    "  ports                %1\n"
    "set, write, restore and undo read first, write on what was read, read back and compare.\n"
    "restore and undo show the flags that change and ask \"Write these flags? [y/N]\" on the\n"
    "%2; --yes writes without asking (needed when stdin is not a %2).\n"
    "--json prints the outcome of any command as one JSON object on stdout, failures too,\n"
    "with its exit status (history: one object an entry).")
        .arg(QString::fromUtf8(os.portsCommand), QString::fromUtf8(os.terminal));
}
// The table of exit statuses, one a line.
QString epilogue() {
    // Built from the ExitStatuses table, so a new row shows up in --help by itself. Meaning is a
    // string_view, which need not end in a null character, so its length is passed along.
    QString text = "Exit status:\n";
    for (const TExitStatusRow& row : ExitStatuses)
        text += QString("  %1  %2\n")
                    .arg(static_cast<int>(row.Status))
                    .arg(QString::fromUtf8(row.Meaning.data(),
                                           static_cast<qsizetype>(row.Meaning.size())));
    return text;
}

// The options live as members so that ParseCommandLine can query the parser with the very objects
// that were registered, not with names repeated as strings. It has to be constructed before Parse
// or HelpText is called on the same ToolCommandLine.
struct Declared {
    QCommandLineOption port{QStringList{"p", "port"}, QString::fromUtf8(OsTexts().portOption),
                            "PORT"};
    QCommandLineOption capture{QStringList{"c", "capture"},
                               "Append every byte written to and read from the port to FILE, "
                               "for gemsim --replay FILE.",
                               "FILE"};
    QCommandLineOption json{QStringList{"j", "json"},
                            "Print the outcome as one JSON object (history: one an entry)."};
    QCommandLineOption yes{QStringList{"y", "yes"}, "restore, undo: write without asking."};
    QCommandLineOption anyPort{"any-port", "restore: take an entry read on another port too."};
    QCommandLineOption pollCycle{
        "poll-cycle",
        "Exchange on a fixed 100 ms poll cycle, as the window does, for a converter that needs "
        "it (also when " PollCycleVariable " is set and not 0). Without it a request goes out as "
        "soon as the bus allows: 55 ms after the last answer."};
    // For the bash completion: the row names `set` takes, one a line. Not
    // for users, so not in --help.
    QCommandLineOption completionRows{"completion-rows", "the row names set takes"};

    explicit Declared(toolcli::ToolCommandLine& CommandLine) {
        // The parser stores a copy of each option, so the flag must be set before addOption.
        completionRows.setFlags(QCommandLineOption::HiddenFromHelp);
        for (const QCommandLineOption* option :
             {&port, &capture, &json, &yes, &anyPort, &pollCycle, &completionRows})
            CommandLine.Parser().addOption(*option);
        CommandLine.SetEpilogue(epilogue());
    }
};

// Set and neither empty nor "0".
bool pollCycleAsked() {
    const char* value = std::getenv(PollCycleVariable);
    return value && *value && std::string(value) != "0";
}

// Exactly four characters in upper case: "COM2" passes, "com2", "COM5" and "COM10" do not. The
// size is tested first, which keeps name[3] in range.
bool isComPort(const std::string& name) {
    return name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '1' && name[3] <= '4';
}

// Digits only, so signs and blanks are refused, and at most nine of them: 999999999 still fits an
// int, so atoi cannot overflow. "007" gives 7; "0" is refused, though entry has been set to 0 by
// then.
bool parseEntry(const std::string& text, int& entry) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    entry = std::atoi(text.c_str());
    return entry >= 1;
}

} // namespace

std::string HelpText() {
    toolcli::ToolCommandLine commandLine(Program, UsageLine, Description());
    // Not read again, but its constructor adds the options and the exit status table that the help
    // prints.
    const Declared declared(commandLine);
    return commandLine.HelpText();
}

std::optional<TCommandLine> ParseCommandLine(const std::vector<std::string>& Args,
                                             std::string& Error, toolcli::Request* Request,
                                             bool* Json) {
    // Set first, so that the caller finds a value whichever return is taken.
    if (Json)
        *Json = false;
    toolcli::ToolCommandLine commandLine(Program, UsageLine, Description());
    const Declared d(commandLine);
    // The parser takes the first string for the program's name, and Args comes without it.
    QStringList given{Program};
    for (const std::string& arg : Args)
        given << QString::fromLocal8Bit(arg.c_str());
    const toolcli::Request asked = commandLine.Parse(given);
    if (Request)
        *Request = asked;
    // The parser reads every option it knows, even beside an unknown one.
    if (Json)
        *Json = commandLine.Parser().isSet(d.json);
    Error.clear();
    if (asked == toolcli::Request::Help || asked == toolcli::Request::Version)
        return std::nullopt;
    if (asked == toolcli::Request::WrongUse) {
        Error = commandLine.Error().toLocal8Bit().toStdString();
        return std::nullopt;
    }
    // Each refusal below can then return with just Error set; only the two successful ends change
    // this to Run.
    if (Request)
        *Request = toolcli::Request::WrongUse; // until the words make a command
    const QCommandLineParser& p = commandLine.Parser();
    TCommandLine line;
    if (p.isSet(d.port)) {
        line.Port = p.value(d.port).toLocal8Bit().toStdString();
        // A leading "/" counts as a device path only where the system has such paths; elsewhere
        // just COM1 to COM4 pass.
        const bool devicePath = OsTexts().devicePaths && line.Port.rfind("/", 0) == 0;
        if (!isComPort(line.Port) && !devicePath) {
            Error = "unknown port \"" + line.Port + "\": " + OsTexts().unknownPort;
            return std::nullopt;
        }
    }
    // isSet tells an option left out from one given an empty value, as in "--capture=", which is
    // refused.
    if (p.isSet(d.capture)) {
        line.Capture = p.value(d.capture).toLocal8Bit().toStdString();
        if (line.Capture.empty()) {
            Error = "--capture needs the file to write the capture to";
            return std::nullopt;
        }
    }
    line.Json = p.isSet(d.json);
    line.Yes = p.isSet(d.yes);
    line.AnyPort = p.isSet(d.anyPort);
    line.PollCycle = p.isSet(d.pollCycle) || pollCycleAsked();
    // Returns before the words are looked at, so no command is needed beside it. A bad --port or
    // an empty --capture has already been refused above.
    if (p.isSet(d.completionRows)) {
        line.Command = TCommandLine::TCommand::CompletionRows;
        if (Request)
            *Request = toolcli::Request::Run;
        return line;
    }
    std::vector<std::string> words;
    for (const QString& word : p.positionalArguments())
        words.push_back(word.toLocal8Bit().toStdString());
    if (words.empty()) {
        Error = "no command given";
        return std::nullopt;
    }
    const std::string& command = words[0];
    // words is not empty here, so the subtraction cannot wrap around.
    const std::size_t arguments = words.size() - 1;
    // Sets Error and hands back nullopt, so a branch can refuse in a single return statement.
    const auto wrongCount = [&](const char* form) {
        Error = std::string("wrong arguments, use: dorvikctl ") + form;
        return std::nullopt;
    };
    // Comes before the command itself is recognised: "foo --yes" is told about --yes, not that foo
    // is unknown.
    if (line.Yes && command != "restore" && command != "undo") {
        Error = "--yes goes with restore and undo only";
        return std::nullopt;
    }
    if (line.AnyPort && command != "restore") {
        Error = "--any-port goes with restore only";
        return std::nullopt;
    }
    if (command == "read") {
        if (arguments != 0)
            return wrongCount("read");
        line.Command = TCommandLine::TCommand::Read;
    } else if (command == "set") {
        // The count is tested first, so words[2] is read only when it exists.
        if (arguments != 2 || (words[2] != "on" && words[2] != "off"))
            return wrongCount("set ROW on|off");
        line.Command = TCommandLine::TCommand::Set;
        // Kept as typed; whether it names a row is not checked here.
        line.Row = words[1];
        line.On = words[2] == "on";
    } else if (command == "write") {
        // The four bytes have to arrive as one quoted word: write 81 40 00 00 without quotes has
        // four arguments and is refused here.
        if (arguments != 1)
            return wrongCount("write \"B0 B1 B2 B3\"");
        const auto flags = ParseFlagBytes<gem::WrittenFlagBytes>(words[1]);
        if (!flags) {
            Error = "\"" + words[1] + "\" is not four flag bytes in hex, such as \"81 40 00 00\"";
            return std::nullopt;
        }
        line.Command = TCommandLine::TCommand::Write;
        line.Flags = *flags;
    } else if (command == "history") {
        if (arguments != 0)
            return wrongCount("history");
        line.Command = TCommandLine::TCommand::History;
    } else if (command == "restore") {
        // No default entry: the history holds every vehicle ever read, so
        // the one to write back is always named.
        if (arguments != 1)
            return wrongCount(
                "restore N [--any-port] [--yes]  (N: an entry of `dorvikctl history`)");
        // Writes straight into line.Entry; on failure the whole line is dropped, so a leftover
        // value does not reach the caller.
        if (!parseEntry(words[1], line.Entry)) {
            Error = "\"" + words[1] + "\" is not a history entry number (1, 2, ...)";
            return std::nullopt;
        }
        line.Command = TCommandLine::TCommand::Restore;
    } else if (command == "undo") {
        if (arguments != 0)
            return wrongCount("undo [--yes]");
        line.Command = TCommandLine::TCommand::Undo;
    } else if (command == "ports") {
        if (arguments != 0)
            return wrongCount("ports");
        line.Command = TCommandLine::TCommand::Ports;
    } else {
        Error = "unknown command: " + command;
        return std::nullopt;
    }
    // Reached only when a branch above has accepted the command with its arguments.
    if (Request)
        *Request = toolcli::Request::Run;
    return line;
}

} // namespace dorvikctl
