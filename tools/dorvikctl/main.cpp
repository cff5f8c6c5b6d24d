// dorvikctl: the GEM's configuration flags from the command line, over the
// same bus link, exchange steps, history and row names as the window.
#include "CommandLine.h"
#include "ExitStatus.h"
#include "FlagReport.h"
#include "GemLink.h"
#include "PortList.h"
#include "app/ConfigHistory.h"
#include "app/FlagRowNames.h"
#include "platform/os/AnsiText.h"

#include <QCoreApplication>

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
    std::cerr << "dorvikctl: " << what << "\n\n" << Usage;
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

// The flags a restore writes back: those of entry N, or of the earliest read.
TExitStatus restoreFlags(const std::optional<int>& Entry, TWrittenFlags& Flags) {
    TConfigHistory history;
    std::vector<THistoryEntry> entries;
    std::string why;
    if (!history.Load(entries, &why))
        return wrongUse("cannot read the history " + history.FileName() + " (" + why + ").");
    const THistoryEntry* chosen = nullptr;
    if (Entry) {
        if (*Entry > static_cast<int>(entries.size()))
            return wrongUse("the history has " + std::to_string(entries.size()) +
                            " entries, no entry " + std::to_string(*Entry) +
                            "; `dorvikctl history` lists them.");
        chosen = &entries[static_cast<std::size_t>(*Entry - 1)];
        if (chosen->Kind != THistoryEntry::TKind::Read)
            return wrongUse("entry " + std::to_string(*Entry) +
                            " is not a read; give the number of a read line, which holds what "
                            "the module held.");
    } else {
        for (const THistoryEntry& e : entries)
            if (e.Kind == THistoryEntry::TKind::Read) {
                chosen = &e;
                break;
            }
        if (!chosen)
            return wrongUse("the history " + history.FileName() +
                            " holds no configuration read yet: nothing to restore.");
    }
    Flags = WrittenPart(chosen->Flags);
    return ExitDone;
}

int history() {
    TConfigHistory history;
    std::vector<THistoryEntry> entries;
    std::string why;
    if (!history.Load(entries, &why))
        return wrongUse("cannot read the history " + history.FileName() + " (" + why + ").");
    if (entries.empty())
        std::cerr << "dorvikctl: no history yet in " << history.FileName() << "\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        std::cout << (i + 1) << "\t" << entries[i].Line << "\n";
    return ExitDone;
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
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << Usage;
        return ExitDone;
    }
    std::string error;
    const std::optional<TCommandLine> line = ParseCommandLine(args, error);
    if (!line)
        return wrongUse(error);

    using TCommand = TCommandLine::TCommand;
    switch (line->Command) {
    case TCommand::Ports:
        std::cout << FormatPortList();
        return ExitDone;
    case TCommand::History:
        return history();
    default:
        break;
    }

    TCheckListStrings names;
    LoadFlagRowNames(names);
    int row = -1;
    if (line->Command == TCommand::Set)
        if (const TExitStatus s = findRow(line->Row, names, row))
            return s;
    TWrittenFlags restore{};
    if (line->Command == TCommand::Restore)
        if (const TExitStatus s = restoreFlags(line->Entry, restore))
            return s;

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
        return writeAndCompare(link, names, [&](const TBusMessage&) { return restore; });
    default:
        return ExitWrongUse;
    }
}
