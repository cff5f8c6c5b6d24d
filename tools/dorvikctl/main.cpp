// dorvikctl: the GEM's configuration flags from the command line, over the
// same bus link, exchange steps, history and row names as the window.
#include "CommandLine.h"
#include "Confirmation.h"
#include "ExitStatus.h"
#include "FlagReport.h"
#include "GemLink.h"
#include "PortList.h"
#include "app/ConfigHistory.h"
#include "app/FlagRowNames.h"
#include "platform/os/AnsiText.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace dorvikctl;

namespace {

constexpr int WritableRows = gem::WrittenFlagBytes * 8; // a write carries rows 0 to 31
constexpr int FlagRows = 8 * (8 - gem::FirstFlagByte);  // the record keeps rows 0 to 39

TExitStatus wrongUse(const std::string& what) {
    std::cerr << toolcli::WrongUseText("dorvikctl", what);
    return ExitWrongUse;
}

// A history that cannot be read: the status of a wrong use, without the hint
// at --help, which would not help.
TExitStatus historyUnreadable(const TConfigHistory& History, const std::string& Why) {
    std::cerr << "dorvikctl: cannot read the history " << History.FileName() << " (" << Why
              << ").\n";
    return ExitWrongUse;
}

// A row number, or the row of that name in the list; refuses rows a write cannot carry.
TExitStatus findRow(const std::string& Row, const TCheckListStrings& Names, int& Index) {
    if (!Row.empty() && Row.size() < 6 &&
        Row.find_first_not_of("0123456789") == std::string::npos) {
        Index = std::stoi(Row);
    } else {
        const std::string name = platform::ToAnsi(QString::fromLocal8Bit(Row.c_str()));
        Index = -1;
        for (int i = 0; i < Names.Count(); ++i) {
            if (Names.Strings(i) != name)
                continue;
            if (Index >= 0)
                return wrongUse("rows " + std::to_string(Index) + " and " + std::to_string(i) +
                                " are both named \"" + Row + "\": give the row number.");
            Index = i;
        }
        if (Index < 0)
            return wrongUse("no row is named \"" + Row +
                            "\"; `dorvikctl read` lists the rows with their numbers.");
    }
    if (Index >= FlagRows)
        return wrongUse("row " + std::to_string(Index) +
                        " has no flag: the module keeps rows 0 to " + std::to_string(FlagRows - 1) +
                        ".");
    if (Index >= WritableRows)
        return wrongUse("row " + std::to_string(Index) +
                        " cannot be written: a write carries rows 0 to " +
                        std::to_string(WritableRows - 1) + ".");
    return ExitDone;
}

// Entry N of the history, which must be a read on this port (or any port with
// AnyPort); the file is read only as far as entry N.
TExitStatus restoreEntry(const TCommandLine& Line, THistoryEntry& Chosen) {
    TConfigHistory history;
    std::string why;
    int count = 0;
    bool found = false;
    const bool read = history.ForEach(
        [&](int Number, const THistoryEntry& Entry) {
            count = Number;
            if (Number != Line.Entry)
                return true;
            Chosen = Entry;
            found = true;
            return false;
        },
        &why);
    if (!read)
        return historyUnreadable(history, why);
    if (!found)
        return wrongUse("the history has " + std::to_string(count) + " entries, no entry " +
                        std::to_string(Line.Entry) + "; `dorvikctl history` lists them.");
    if (Chosen.Kind != THistoryEntry::TKind::Read)
        return wrongUse("entry " + std::to_string(Line.Entry) +
                        " is not a read; give the number of a read line, which holds what "
                        "the module held.");
    const std::string port = HistoryPortText(Line.Port);
    if (Chosen.Port != port && !Line.AnyPort)
        return wrongUse("entry " + std::to_string(Line.Entry) + " was read on " + Chosen.Port +
                        ", not on " + port +
                        ": it may be another vehicle. If it is this one, add --any-port.");
    return ExitDone;
}

// "entry 7 (2026-12-16T10:15:09+01:00, read 89 40 00 00 00)".
std::string entryText(int Number, const THistoryEntry& Entry) {
    std::string what = Entry.Kind == THistoryEntry::TKind::Read
                           ? "read " + FlagBytesText(Entry.Flags)
                           : "write " + FlagBytesText(Entry.Written) + ", " + Entry.Outcome;
    return "entry " + std::to_string(Number) + " (" + Entry.Time + ", " + what + ")";
}

// The last write on this port that landed or may have, which undo reverts,
// only when no other run has been at the port since: the module may be
// another vehicle's now (the converter moved to another car), or changed.
TExitStatus undoEntry(const TCommandLine& Line, THistoryEntry& Chosen) {
    TConfigHistory history;
    std::string why;
    TUndoFinding found;
    const std::string port = HistoryPortText(Line.Port);
    if (!history.FindUndo(port, found, &why))
        return historyUnreadable(history, why);
    if (found.WriteNumber == 0)
        return wrongUse("the history " + history.FileName() + " holds no write on " + port +
                        " that changed the module: nothing to undo.");
    if (found.LaterNumber > 0) {
        std::cerr << "dorvikctl: " << entryText(found.LaterNumber, found.Later)
                  << " was made on " << port << " by another run after the write to undo, "
                  << entryText(found.WriteNumber, found.Write)
                  << ": the module may be another vehicle's now, or changed since. Nothing was "
                     "written.\n";
        if (found.BeforeNumber > 0)
            std::cerr << "If it is the same vehicle, `dorvikctl restore " << found.BeforeNumber
                      << "` puts back the flags from before that write, "
                      << FlagBytesText(found.Write.Before)
                      << ", after showing what would change.\n";
        else
            std::cerr << "If it is the same vehicle, `dorvikctl write \""
                      << FlagBytesText(found.Write.Before)
                      << "\"` puts back the flags from before that write.\n";
        return ExitNotHeld;
    }
    Chosen = found.Write;
    return ExitDone;
}

// Streams the file: a long history prints as it is read.
int history(bool Json) {
    TConfigHistory history;
    std::string why;
    bool any = false;
    const bool read = history.ForEach(
        [&](int Number, const THistoryEntry& Entry) {
            if (Json)
                std::cout << HistoryEntryJson(Number, Entry);
            else
                std::cout << Number << "\t" << Entry.Shown() << "\n";
            any = true;
            return true;
        },
        &why);
    if (!read)
        return historyUnreadable(history, why);
    if (!any)
        std::cerr << "dorvikctl: no history yet in " << history.FileName() << "\n";
    return ExitDone;
}

// The five flag bytes after a write of Written on Read: the fifth is not carried.
TReadFlags afterWrite(const TReadFlags& Read, const TWrittenFlags& Written) {
    TReadFlags flags = Read;
    std::copy(Written.begin(), Written.end(), flags.begin());
    return flags;
}

// Restore and undo: read, show what changes, ask, write, read back.
int writeWhenConfirmed(TGemLink& Link, const TCheckListStrings& Names, const TCommandLine& Line,
                       const THistoryEntry& Chosen) {
    if (const TExitStatus s = Link.Read())
        return s;
    const TReadFlags before = Link.Session().LastReadFlags();
    TWrittenFlags target = WrittenPart(Chosen.Flags);
    if (Line.Command == TCommandLine::TCommand::Undo) {
        // A write whose outcome is not known (its tool was ended, or its
        // answer and read-back failed): the module tells whether it landed.
        if (Chosen.Landed() == TLanded::Unknown && WrittenPart(before) == Chosen.Before &&
            Chosen.Before != Chosen.Written) {
            std::cout << "The last write on " << Chosen.Port << " (" << Chosen.Time << ", "
                      << (Chosen.Outcome == WriteOutcomeText(TWriteOutcome::Pending)
                              ? std::string(InterruptedText)
                              : Chosen.Outcome)
                      << ") did not land: the module holds the flags it was built on, "
                      << FlagBytesText(Chosen.Before) << ". Nothing to undo.\n";
            return ExitDone;
        }
        if (WrittenPart(before) != Chosen.Written) {
            std::cerr << "dorvikctl: the module no longer holds what the last write on "
                      << Chosen.Port << " (" << Chosen.Time << ") left, "
                      << FlagBytesText(Chosen.Written) << ": it holds "
                      << FlagBytesText(WrittenPart(before)) << ". Nothing was written.\n";
            return ExitNotHeld;
        }
        target = Chosen.Before;
    }
    const TReadFlags after = afterWrite(before, target);
    std::cout << "before: " << FlagBytesText(before) << "\n"
              << "after:  " << FlagBytesText(after) << "\n"
              << ChangedRowsText(before, after, Names);
    if (after == before) {
        std::cout << "The module already holds these flags; nothing to write.\n";
        return ExitDone;
    }
    if (!Line.Yes && !AskToWrite(std::cout)) {
        std::cout << "Nothing was written.\n";
        return ExitDone;
    }
    const TExitStatus status = Link.Write(target);
    if (status == ExitDone)
        std::cout << "written: " << FlagBytesText(Link.Session().LastReadFlags()) << "\n";
    return status;
}

// Read, write Flags on it, read back; prints before and after.
int writeAndCompare(TGemLink& Link, const TCheckListStrings& Names,
                    const std::function<TWrittenFlags(const TBusMessage&)>& Flags) {
    if (const TExitStatus s = Link.Read())
        return s;
    const TReadFlags before = Link.Session().LastReadFlags();
    std::cout << "before: " << FlagBytesText(before) << "\n";
    const TExitStatus status = Link.Write(Flags(Link.Session().GemConfig));
    if (Link.Session().ConfigRead()) {
        const TReadFlags after = Link.Session().LastReadFlags();
        std::cout << "after:  " << FlagBytesText(after) << "\n"
                  << ChangedRowsText(before, after, Names);
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    toolcli::Request request = toolcli::Request::Run;
    const std::optional<TCommandLine> line = ParseCommandLine(args, error, &request);
    if (request == toolcli::Request::Help) {
        std::cout << HelpText();
        return ExitDone;
    }
    if (request == toolcli::Request::Version) {
        std::cout << toolcli::VersionText("dorvikctl");
        return ExitDone;
    }
    if (!line)
        return wrongUse(error);

    using TCommand = TCommandLine::TCommand;
    switch (line->Command) {
    case TCommand::Ports:
        std::cout << FormatPortList();
        return ExitDone;
    case TCommand::History:
        return history(line->Json);
    default:
        break;
    }

    TCheckListStrings names;
    LoadFlagRowNames(names);
    if (line->Command == TCommand::CompletionRows) {
        std::cout << RowNamesText(names, WritableRows);
        return ExitDone;
    }
    int row = -1;
    if (line->Command == TCommand::Set)
        if (const TExitStatus s = findRow(line->Row, names, row))
            return s;
    THistoryEntry chosen;
    if (line->Command == TCommand::Restore)
        if (const TExitStatus s = restoreEntry(*line, chosen))
            return s;
    if (line->Command == TCommand::Undo)
        if (const TExitStatus s = undoEntry(*line, chosen))
            return s;
    const bool confirms = line->Command == TCommand::Restore || line->Command == TCommand::Undo;
    if (confirms && !line->Yes && !CanAsk())
        return wrongUse("restore and undo write only when \"Write these flags? [y/N]\" is "
                        "answered on a terminal, and stdin is not one. Nothing was written; "
                        "add --yes to write without asking.");

    TGemLink link(line->Port, line->Capture);
    if (const TExitStatus s = link.Open())
        return s;
    if (const TExitStatus s = link.StartDiagnostic())
        return s;
    switch (line->Command) {
    case TCommand::Read: {
        if (const TExitStatus s = link.Read())
            return s;
        const TReadFlags flags = link.Session().LastReadFlags();
        std::cout << (line->Json ? FlagJson(line->Port, flags, names) : FlagText(flags, names));
        return ExitDone;
    }
    case TCommand::Set:
        return writeAndCompare(link, names, [&](const TBusMessage& read) {
            // As a double-click on the row flips it: the bit set unless it is to be cleared.
            TBusMessage changed = read;
            ToggleConfigBit(changed, row, FirstFlagByte, line->On ? csUnchecked : csChecked);
            return TGemSession::WrittenFlagsOf(changed);
        });
    case TCommand::Write:
        return writeAndCompare(link, names, [&](const TBusMessage&) { return line->Flags; });
    case TCommand::Restore:
    case TCommand::Undo:
        return writeWhenConfirmed(link, names, *line, chosen);
    default:
        return ExitWrongUse;
    }
}
