#include "app/ConfigHistory.h"

#include "app/FlagNamesFile.h"
#include "platform/os/AppendFile.h"
#include "platform/os/LocalTimeText.h"
#include "platform/os/RegularFile.h"
#include "platform/serial/ComPort.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* HistoryFileName = "gem-history.log";
constexpr const char* ReadKind = "read";
constexpr const char* WriteKind = "write";
constexpr const char* WriteArrow = " -> ";

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

std::string WriteOutcomeText(TWriteOutcome Outcome) {
    switch (Outcome) {
    case TWriteOutcome::Ok:
        return "ok";
    case TWriteOutcome::Unchanged:
        return "unchanged";
    case TWriteOutcome::NoReply:
        return "no reply";
    case TWriteOutcome::NoEcho:
        return "no echo";
    case TWriteOutcome::WrongAnswer:
        return "wrong answer";
    case TWriteOutcome::Disconnected:
        return "disconnected, may have reached the module";
    case TWriteOutcome::Mismatch:
        return "mismatch";
    }
    return "?";
}

std::string HistoryTime(const QDateTime& When) {
    // The time as the clock gave it (local time).
    return platform::LocalTimeText(When, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

std::string HistoryPortText(const std::string& PortName) {
    return PortName + " " + platform::ComDevicePath(PortName);
}

std::string ReadLine(const std::string& Time, const std::string& Port, const TReadFlags& Flags) {
    return Time + "\t" + ReadKind + "\t" + Port + "\t" + FlagBytesText(Flags) + "\n";
}

std::string WriteLine(const std::string& Time, const std::string& Port, const TWrittenFlags& Before,
                      const TWrittenFlags& Written, TWriteOutcome Outcome) {
    return Time + "\t" + WriteKind + "\t" + Port + "\t" + FlagBytesText(Before) + WriteArrow +
           FlagBytesText(Written) + "\t" + WriteOutcomeText(Outcome) + "\n";
}

THistoryEntry ParseHistoryLine(const std::string& Line) {
    THistoryEntry entry;
    entry.Line = Line;
    const std::vector<std::string> fields = split(Line, '\t');
    if (fields.size() == 4 && fields[1] == ReadKind) {
        if (const auto flags = ParseFlagBytes<gem::ReadFlagBytes>(fields[3])) {
            entry.Kind = THistoryEntry::TKind::Read;
            entry.Flags = *flags;
        }
    } else if (fields.size() == 5 && fields[1] == WriteKind) {
        const std::size_t arrow = fields[3].find(WriteArrow);
        if (arrow != std::string::npos) {
            const auto before = ParseFlagBytes<gem::WrittenFlagBytes>(fields[3].substr(0, arrow));
            const auto written = ParseFlagBytes<gem::WrittenFlagBytes>(
                fields[3].substr(arrow + std::string(WriteArrow).size()));
            if (before && written) {
                entry.Kind = THistoryEntry::TKind::Write;
                entry.Before = *before;
                entry.Written = *written;
                entry.Outcome = fields[4];
            }
        }
    }
    if (entry.Kind != THistoryEntry::TKind::Unknown) {
        entry.Time = fields[0];
        entry.Port = fields[2];
    }
    return entry;
}

TConfigHistory::TConfigHistory(std::string FileName, std::string ExeName)
    : FFileName(std::move(FileName)), FExeName(std::move(ExeName)),
      FNow([] { return QDateTime::currentDateTime(); }) {}

std::string TConfigHistory::FileName() const {
    return FFileName.empty() ? ToolFileName(HistoryFileName, FExeName) : FFileName;
}

bool TConfigHistory::ForEach(const TVisit& Visit, std::string* Why) const {
    platform::TOpenResult opened;
    std::string why;
    const platform::UniqueFile file = platform::OpenRegularFile(FileName(), &opened, &why);
    if (opened == platform::TOpenResult::Missing)
        return true; // nothing recorded yet
    if (!file) {
        if (Why)
            *Why = why;
        return false;
    }
    int number = 0;
    std::string line;
    char buffer[65536];
    const auto visitLine = [&]() {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const bool goOn = line.empty() || Visit(++number, ParseHistoryLine(line));
        line.clear();
        return goOn;
    };
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        const char* at = buffer;
        const char* const end = buffer + n;
        while (const void* nl = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
            line.append(at, static_cast<const char*>(nl));
            if (!visitLine())
                return true;
            at = static_cast<const char*>(nl) + 1;
        }
        line.append(at, end);
    }
    if (std::ferror(file.get())) {
        if (Why)
            *Why = "cannot read";
        return false;
    }
    if (!line.empty())
        visitLine();
    return true;
}

bool TConfigHistory::Load(std::vector<THistoryEntry>& Entries, std::string* Why) const {
    Entries.clear();
    return ForEach(
        [&](int, const THistoryEntry& Entry) {
            Entries.push_back(Entry);
            return true;
        },
        Why);
}

bool TConfigHistory::ForEachFromEnd(std::int64_t Reach,
                                    const std::function<bool(const THistoryEntry&)>& Visit,
                                    std::string* Why) const {
    platform::TOpenResult opened;
    std::string why;
    const platform::UniqueFile file = platform::OpenRegularFile(FileName(), &opened, &why);
    if (opened == platform::TOpenResult::Missing)
        return true;
    if (!file) {
        if (Why)
            *Why = why;
        return false;
    }
    const std::int64_t size = platform::OpenFileSize(file.get());
    if (size < 0) {
        if (Why)
            *Why = "cannot read";
        return false;
    }
    const std::int64_t stop = Reach < 0 ? 0 : std::max<std::int64_t>(0, size - Reach);
    constexpr std::int64_t Block = 16 * 1024;
    std::string tail; // the start of the line that the block read last cut
    std::vector<char> block;
    for (std::int64_t at = size; at > stop;) {
        const std::int64_t from = std::max(stop, at - Block);
        block.resize(static_cast<std::size_t>(at - from));
        if (!platform::SeekOpenFile(file.get(), from) ||
            std::fread(block.data(), 1, block.size(), file.get()) != block.size()) {
            if (Why)
                *Why = "cannot read";
            return false;
        }
        at = from;
        // Lines whole within block + tail, from the last to the first; the
        // first piece may go on in the block before.
        std::string text(block.begin(), block.end());
        text += tail;
        std::size_t end = text.size();
        for (;;) {
            const std::size_t nl = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
            if (nl == std::string::npos)
                break;
            std::string line = text.substr(nl + 1, end - nl - 1);
            end = nl;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && !Visit(ParseHistoryLine(line)))
                return true;
        }
        tail = text.substr(0, end);
        // No line of the history is that long: what is left is not one.
        if (tail.size() > Block)
            tail.clear();
    }
    // The file's first line, when the reach went back to the start.
    if (stop == 0) {
        if (!tail.empty() && tail.back() == '\r')
            tail.pop_back();
        if (!tail.empty())
            Visit(ParseHistoryLine(tail));
    }
    return true;
}

bool TConfigHistory::LastRead(std::optional<TReadFlags>& Flags, std::string* Why) const {
    Flags.reset();
    return ForEachFromEnd(
        LastReadReach,
        [&](const THistoryEntry& Entry) {
            if (Entry.Kind != THistoryEntry::TKind::Read)
                return true;
            Flags = Entry.Flags;
            return false;
        },
        Why);
}

bool TConfigHistory::LastWrite(const std::string& Port, std::optional<THistoryEntry>& Entry,
                               std::string* Why) const {
    Entry.reset();
    return ForEachFromEnd(
        -1,
        [&](const THistoryEntry& E) {
            if (E.Kind != THistoryEntry::TKind::Write || E.Port != Port ||
                E.Outcome != WriteOutcomeText(TWriteOutcome::Ok))
                return true;
            Entry = E;
            return false;
        },
        Why);
}

bool TConfigHistory::RecordRead(const std::string& Port, const TReadFlags& Flags,
                                std::string* Why) {
    std::optional<TReadFlags> last;
    if (!LastRead(last, Why))
        return false;
    if (last == Flags)
        return true; // already the last read line
    return Append(ReadLine(HistoryTime(FNow()), Port, Flags), Why);
}

bool TConfigHistory::RecordWrite(const std::string& Port, const TWrittenFlags& Before,
                                 const TWrittenFlags& Written, TWriteOutcome Outcome,
                                 std::string* Why) {
    return Append(WriteLine(HistoryTime(FNow()), Port, Before, Written, Outcome), Why);
}

bool TConfigHistory::RecordWriteAndReadBack(const std::string& Port, const TReadFlags& Before,
                                            const TBusMessage& Write, const TGemSession& Session,
                                            TWriteOutcome& Outcome, std::string* Why) {
    if (Outcome == TWriteOutcome::Ok && Session.ConfigRead() &&
        !TGemSession::Holds(Session.GemConfig, Write))
        Outcome = TWriteOutcome::Mismatch;
    else if (Outcome == TWriteOutcome::Ok &&
             WrittenPart(Before) == TGemSession::WrittenFlagsOf(Write))
        Outcome = TWriteOutcome::Unchanged;
    bool written =
        RecordWrite(Port, WrittenPart(Before), TGemSession::WrittenFlagsOf(Write), Outcome, Why);
    if (Session.ConfigRead())
        written = RecordRead(Port, Session.LastReadFlags(), written ? Why : nullptr) && written;
    return written;
}

bool TConfigHistory::Append(const std::string& Line, std::string* Why) {
    // A last line left without its end (by another writer, or cut short)
    // gets one first, so the new line is a line of its own.
    const std::string name = FileName();
    char last = '\n';
    if (const platform::UniqueFile file = platform::OpenRegularFile(name)) {
        const std::int64_t size = platform::OpenFileSize(file.get());
        if (size > 0 && platform::SeekOpenFile(file.get(), size - 1) &&
            std::fread(&last, 1, 1, file.get()) != 1)
            last = '\n';
    }
    return platform::AppendToFile(name, last == '\n' ? Line : "\n" + Line, Why);
}
