// dorvikctl: the GEM's configuration flags from the command line, over the
// same bus link, exchange steps, history and row names as the window.
#include "CommandLine.h"
#include "Confirmation.h"
#include "ExitStatus.h"
#include "FlagReport.h"
#include "GemLink.h"
#include "JsonReport.h"
#include "OsTexts.h"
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
// Five flag bytes of eight bits make 40 rows. The last eight, 32 to 39, can be read but not
// written.
constexpr int FlagRows = 8 * (8 - gem::FirstFlagByte);  // the record keeps rows 0 to 39

// With --json, the one object this run prints for its outcome; none without.
TJsonReport* Report = nullptr;

// Where the lines for the person at the terminal go: stdout, but stderr with
// --json, whose stdout holds the JSON alone.
std::ostream& shown() {
    return Report ? std::cerr : std::cout;
}

// Said instead of a write that would change nothing.
constexpr const char* AlreadyHeldText = "The module already holds these flags; nothing to write.";

TExitStatus wrongUse(const std::string& what) {
    std::cerr << toolcli::WrongUseText("dorvikctl", what);
    if (Report)
        Report->Told(what);
    return ExitWrongUse;
}

// A line of advice after a finding, told without the program's name.
void advise(const std::string& Text) {
    std::cerr << Text << "\n";
    if (Report)
        Report->Told(Text);
}

// A history that cannot be read: the status of a wrong use, without the hint
// at --help, which would not help.
TExitStatus historyUnreadable(const TConfigHistory& History, const std::string& Why) {
    Tell(Report, "cannot read the history " + History.FileName() + " (" + Why + ").");
    return ExitWrongUse;
}

// A row number, or the row of that name in the list; refuses rows a write cannot carry.
TExitStatus findRow(const std::string& Row, const TCheckListStrings& Names, int& Index) {
    // At most five digits are taken as a number, so stoi cannot overflow. Longer digit strings are
    // looked up as names. A row whose name is a short number can only be reached by its row
    // number.
    if (!Row.empty() && Row.size() < 6 &&
        Row.find_first_not_of("0123456789") == std::string::npos) {
        Index = std::stoi(Row);
    } else {
        // The argument comes in the terminal's encoding and the list holds code-page text, so the
        // name is converted before the exact comparison.
        const std::string name = platform::ToAnsi(QString::fromLocal8Bit(Row.c_str()));
        Index = -1;
        for (int i = 0; i < Names.Count(); ++i) {
            if (Names.Strings(i) != name)
                continue;
            // The search goes on after the first match to find duplicates: picking one of two rows
            // could write the wrong flag.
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
            // Keeps the last number seen. If the entry is not found, the walk went to the end, and
            // this is the number of entries the message gives.
            count = Number;
            if (Number != Line.Entry)
                return true;
            // Copied, since Chosen is used long after the walk and its history object are gone.
            Chosen = Entry;
            found = true;
            // False ends the walk; true asks for the next entry.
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
        Tell(Report, entryText(found.LaterNumber, found.Later) + " was made on " + port +
                         " by another run after the write to undo, " +
                         entryText(found.WriteNumber, found.Write) +
                         ": the module may be another vehicle's now, or changed since. Nothing "
                         "was written.");
        if (found.BeforeNumber > 0)
            advise("If it is the same vehicle, `dorvikctl restore " +
                   std::to_string(found.BeforeNumber) +
                   "` puts back the flags from before that write, " +
                   FlagBytesText(found.Write.Before) + ", after showing what would change.");
        else
            advise("If it is the same vehicle, `dorvikctl write \"" +
                   FlagBytesText(found.Write.Before) +
                   "\"` puts back the flags from before that write.");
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

// --json: the flags read before, and those the module holds after a write.
void reportFlags(const char* Key, const TReadFlags& Flags) {
    if (Report)
        Report->Set(Key, JsonBytes(Flags));
}

// --json: how the write ended, in the history's words, or why none was sent.
void reportWrite(const TGemLink& Link, const char* NoWrite = nullptr) {
    if (!Report)
        return;
    if (NoWrite)
        Report->Set("write", NoWrite);
    else if (const auto outcome = Link.LastWriteOutcome())
        Report->Set("write", JsonText(std::string(WriteOutcomeText(*outcome))));
    if (Link.Session().ConfigRead())
        reportFlags("after", Link.Session().LastReadFlags());
}

// Restore and undo: read, show what changes, ask, write, read back. The read
// goes to the history (the write records it ahead of itself) unless the
// question is declined: a run that wrote nothing because its user said no
// must not stand between a write and its undo as "another run".
int writeWhenConfirmed(TGemLink& Link, const TCheckListStrings& Names, const TCommandLine& Line,
                       const THistoryEntry& Chosen) {
    if (const TExitStatus s = Link.Read(false))
        return s;
    const TReadFlags before = Link.Session().LastReadFlags();
    reportFlags("before", before);
    TWrittenFlags target = WrittenPart(Chosen.Flags);
    if (Line.Command == TCommandLine::TCommand::Undo) {
        // A write whose outcome is not known (its tool was ended, or its
        // answer and read-back failed): the module tells whether it landed.
        if (Chosen.Landed() == TLanded::Unknown && WrittenPart(before) == Chosen.Before &&
            Chosen.Before != Chosen.Written) {
            shown() << "The last write on " << Chosen.Port << " (" << Chosen.Time << ", "
                    << (Chosen.Outcome == WriteOutcomeText(TWriteOutcome::Pending)
                            ? std::string(InterruptedText)
                            : Chosen.Outcome)
                    << ") did not land: the module holds the flags it was built on, "
                    << FlagBytesText(Chosen.Before) << ". Nothing to undo.\n";
            Link.RecordRead();
            reportWrite(Link, "nothing to undo");
            return ExitDone;
        }
        if (WrittenPart(before) != Chosen.Written) {
            Tell(Report, "the module no longer holds what the last write on " + Chosen.Port +
                             " (" + Chosen.Time + ") left, " + FlagBytesText(Chosen.Written) +
                             ": it holds " + FlagBytesText(WrittenPart(before)) +
                             ". Nothing was written.");
            Link.RecordRead();
            reportWrite(Link, "not written");
            return ExitNotHeld;
        }
        target = Chosen.Before;
    }
    const TReadFlags after = afterWrite(before, target);
    if (Report) {
        Report->Set("written", JsonBytes(target));
        Report->Set("changed", ChangedRowsJson(before, after, Names));
    }
    shown() << "before: " << FlagBytesText(before) << "\n"
            << "after:  " << FlagBytesText(after) << "\n"
            << ChangedRowsText(before, after, Names);
    if (after == before) {
        shown() << AlreadyHeldText << "\n";
        Link.RecordRead();
        reportWrite(Link, "already held");
        return ExitDone;
    }
    if (!Line.Yes && !AskToWrite(shown())) {
        shown() << "Nothing was written.\n";
        reportWrite(Link, "declined");
        return ExitDone;
    }
    const TExitStatus status = Link.Write(target);
    if (status == ExitDone)
        shown() << "written: " << FlagBytesText(Link.Session().LastReadFlags()) << "\n";
    reportWrite(Link);
    return status;
}

// Read, write Flags on it, read back; prints before and after. With
// WriteOnlyChanges, flags the module already holds are not written, as
// restore does not write them.
int writeAndCompare(TGemLink& Link, const TCheckListStrings& Names,
                    const std::function<TWrittenFlags(const TBusMessage&)>& Flags,
                    bool WriteOnlyChanges = false) {
    if (const TExitStatus s = Link.Read())
        return s;
    const TReadFlags before = Link.Session().LastReadFlags();
    reportFlags("before", before);
    shown() << "before: " << FlagBytesText(before) << "\n";
    const TWrittenFlags written = Flags(Link.Session().GemConfig);
    if (Report)
        Report->Set("written", JsonBytes(written));
    if (WriteOnlyChanges && written == WrittenPart(before)) {
        shown() << AlreadyHeldText << "\n";
        reportWrite(Link, "already held");
        return ExitDone;
    }
    const TExitStatus status = Link.Write(written);
    if (Link.Session().ConfigRead()) {
        const TReadFlags after = Link.Session().LastReadFlags();
        shown() << "after:  " << FlagBytesText(after) << "\n"
                << ChangedRowsText(before, after, Names);
        if (Report)
            Report->Set("changed", ChangedRowsJson(before, after, Names));
    }
    reportWrite(Link);
    return status;
}

const char* commandName(TCommandLine::TCommand Command) {
    using TCommand = TCommandLine::TCommand;
    switch (Command) {
    case TCommand::Read:
        return "read";
    case TCommand::Set:
        return "set";
    case TCommand::Write:
        return "write";
    case TCommand::History:
        return "history";
    case TCommand::Restore:
        return "restore";
    case TCommand::Undo:
        return "undo";
    case TCommand::Ports:
        return "ports";
    case TCommand::CompletionRows:
        break;
    }
    return "";
}

// The command after the command line was taken: the link lives here, so with
// --json its stop and release are told before the report is printed.
int run(const TCommandLine& Line, const TCheckListStrings& Names) {
    using TCommand = TCommandLine::TCommand;
    int row = -1;
    if (Line.Command == TCommand::Set) {
        if (const TExitStatus s = findRow(Line.Row, Names, row))
            return s;
        if (Report) {
            Report->Set("row", row);
            Report->Set("on", Line.On);
        }
    }
    THistoryEntry chosen;
    if (Line.Command == TCommand::Restore) {
        if (Report)
            Report->Set("entry", Line.Entry);
        if (const TExitStatus s = restoreEntry(Line, chosen))
            return s;
    }
    if (Line.Command == TCommand::Undo)
        if (const TExitStatus s = undoEntry(Line, chosen))
            return s;
    const bool confirms = Line.Command == TCommand::Restore || Line.Command == TCommand::Undo;
    if (confirms && !Line.Yes && !CanAsk())
        return wrongUse(std::string("restore and undo write only when \"Write these flags? "
                                    "[y/N]\" is answered on a ") +
                        OsTexts().terminal +
                        ", and stdin is not one. Nothing was written; add --yes to write "
                        "without asking.");

    TGemLink link(Line.Port, Line.Capture, Report, Line.PollCycle);
    if (const TExitStatus s = link.Open())
        return s;
    if (const TExitStatus s = link.StartDiagnostic())
        return s;
    switch (Line.Command) {
    case TCommand::Read: {
        if (const TExitStatus s = link.Read())
            return s;
        const TReadFlags flags = link.Session().LastReadFlags();
        if (Report) {
            const QJsonObject read = FlagJson(flags, Names);
            for (auto it = read.begin(); it != read.end(); ++it)
                Report->Set(it.key(), it.value());
        } else {
            std::cout << FlagText(flags, Names);
        }
        return ExitDone;
    }
    case TCommand::Set:
        return writeAndCompare(link, Names, [&](const TBusMessage& read) {
            // As a double-click on the row flips it: the bit set unless it is to be cleared.
            TBusMessage changed = read;
            ToggleConfigBit(changed, row, FirstFlagByte, Line.On ? csUnchecked : csChecked);
            return TGemSession::WrittenFlagsOf(changed);
        }, true);
    case TCommand::Write:
        return writeAndCompare(link, Names, [&](const TBusMessage&) { return Line.Flags; });
    case TCommand::Restore:
    case TCommand::Undo:
        return writeWhenConfirmed(link, Names, Line, chosen);
    default:
        return ExitWrongUse;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    toolcli::Request request = toolcli::Request::Run;
    bool json = false;
    const std::optional<TCommandLine> line = ParseCommandLine(args, error, &request, &json);
    if (request == toolcli::Request::Help) {
        std::cout << HelpText();
        return ExitDone;
    }
    if (request == toolcli::Request::Version) {
        std::cout << toolcli::VersionText("dorvikctl");
        return ExitDone;
    }
    std::optional<TJsonReport> report;
    if (json) {
        report.emplace(line ? commandName(line->Command) : "");
        Report = &*report;
        if (line && !line->Port.empty() && line->Command != TCommandLine::TCommand::History &&
            line->Command != TCommandLine::TCommand::Ports)
            report->Set("port", JsonText(line->Port));
    }
    // With --json, every outcome ends in its one object on stdout.
    const auto finish = [&](int Status) {
        if (report)
            std::cout << report->Text(static_cast<TExitStatus>(Status));
        return Status;
    };
    if (!line)
        return finish(wrongUse(error));

    using TCommand = TCommandLine::TCommand;
    switch (line->Command) {
    case TCommand::Ports:
        if (report) {
            const QJsonObject ports = PortListJson();
            for (auto it = ports.begin(); it != ports.end(); ++it)
                report->Set(it.key(), it.value());
            return finish(ExitDone);
        }
        std::cout << FormatPortList();
        return ExitDone;
    case TCommand::History: {
        // Its --json is one object an entry, as before; only a failure ends in a report.
        const int status = history(line->Json);
        return status == ExitDone ? status : finish(status);
    }
    default:
        break;
    }

    TCheckListStrings names;
    LoadFlagRowNames(names);
    if (line->Command == TCommand::CompletionRows) {
        std::cout << RowNamesText(names, WritableRows);
        return ExitDone;
    }
    return finish(run(*line, names));
}
