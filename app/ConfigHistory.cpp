/*
 * Formats the tab-separated history lines, parses them back, and appends to or completes the file
 * that holds them. ForEach streams the file through ParseHistoryLine, and Load and FindUndo are
 * built on it. A write is recorded in two calls, RecordWriteAhead before the request and
 * RecordWriteAndReadBack after it, with FAhead carrying the place of the unfinished outcome from
 * one to the other. New lines go through Append, which keeps in FOwnEnd where the last one ended;
 * RecordRead compares that with the file's size to leave out a repeated read.
 */
#include "app/ConfigHistory.h"

#include "app/FlagNamesFile.h"
#include "platform/os/AppendFile.h"
#include "platform/os/LocalTimeText.h"
#include "platform/os/RegularFile.h"
#include "platform/serial/ComPort.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

namespace {

constexpr const char* ReadKind = "read";
constexpr const char* WriteKind = "write";
constexpr const char* WriteArrow = " -> ";
constexpr const char* RunPrefix = "run ";

// Keeps empty fields, so the positions of the others hold: "a\t\tb" gives "a", "" and "b". Even an
// empty text gives one part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // Without a further separator end is npos; the count is then larger than what is left, and
        // substr stops at the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::string withoutTrailingBlanks(std::string text) {
    // For a text of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so
    // everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool isRun(const std::string& field) {
    // Searching backwards from position 0 tests the start of the field alone.
    return field.rfind(RunPrefix, 0) == 0;
}

// The outcome field of a write line: the word, and when written ahead, blanks
// up to the longest word, so that any outcome fits in its place.
std::string outcomeField(TWriteOutcome Outcome, bool Padded) {
    std::string field = WriteOutcomeText(Outcome);
    if (Padded)
        field.resize(WriteOutcomeWidth(), ' ');
    return field;
}

std::string writeLine(const std::string& Time, const std::string& Port, const TWrittenFlags& Before,
                      const TWrittenFlags& Written, const std::string& Run, const std::string& Outcome) {
    // The outcome has to stay the last field: RecordWriteAhead counts its offset back from the end
    // of the line, and THistoryEntry::Shown cuts it off there.
    return Time + "\t" + WriteKind + "\t" + Port + "\t" + FlagBytesText(Before) + WriteArrow +
           FlagBytesText(Written) + "\t" + Run + "\t" + Outcome + "\n";
}

// The size of the file, -1 when it cannot be known.
std::int64_t fileSize(const std::string& FileName) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(FileName, ec);
    // An end set by Append is never -1, so when the size is not known RecordRead writes its line
    // again rather than leaving it out.
    return ec ? -1 : static_cast<std::int64_t>(size);
}

// The outcome recorded for a write, from the outcome of its own answer and
// what the read-back found (none when it failed or was not made).
TWriteOutcome outcomeAsItIs(TWriteOutcome Answer, const TWrittenFlags& Before,
                            const TWrittenFlags& Written, const std::optional<TWrittenFlags>& Held) {
    if (Answer == TWriteOutcome::Ok) {
        // With no read-back to contradict it, the module's own answer is believed.
        if (Held && *Held != Written)
            return TWriteOutcome::Mismatch;
        return Written == Before ? TWriteOutcome::Unchanged : TWriteOutcome::Ok;
    }
    if (!Held)
        // Never echoed: the request may never have left; disconnected before or
        // after it went out: said as such; otherwise it may have landed.
        return Answer == TWriteOutcome::NoEcho || Answer == TWriteOutcome::Disconnected ||
                       Answer == TWriteOutcome::NotSent
                   ? Answer
                   : TWriteOutcome::NotReadBack;
    // When the write carried the flags already there, the read-back cannot tell whether it landed,
    // and Unchanged is true either way.
    if (*Held == Written)
        return Written == Before ? TWriteOutcome::Unchanged : TWriteOutcome::OkAnswerLost;
    if (*Held == Before)
        return Answer; // it did not land
    // The module holds neither the old flags nor the written ones.
    return TWriteOutcome::Mismatch;
}

} // namespace

std::string WriteOutcomeText(TWriteOutcome Outcome) {
    return std::string(WriteOutcomeRow(Outcome).Text);
}

std::string HistoryTime(const QDateTime& When) {
    // The time as the clock gave it (local time).
    return platform::LocalTimeText(When, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

std::string HistoryPortText(const std::string& PortName) {
    return PortName + " " + platform::ComDevicePath(PortName);
}

std::string ThisHistoryRun() {
    // Made on the first call and kept for the life of the process, so histories constructed
    // separately still name the same run.
    static const std::string run = [] {
        std::random_device device;
        std::mt19937_64 generator((static_cast<std::uint64_t>(device()) << 32) ^ device());
        char hex[13];
        // The mask keeps 48 bits, which is at most 12 hex digits, and %012llx fills up with zeros:
        // exactly 12 characters and the terminating null fit in hex.
        std::snprintf(hex, sizeof hex, "%012llx",
                      static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
        return std::string(RunPrefix) + hex;
    }();
    return run;
}

std::string ReadLine(const std::string& Time, const std::string& Port, const TReadFlags& Flags,
                     const std::string& Run) {
    return Time + "\t" + ReadKind + "\t" + Port + "\t" + FlagBytesText(Flags) + "\t" + Run + "\n";
}

std::string WriteLine(const std::string& Time, const std::string& Port, const TWrittenFlags& Before,
                      const TWrittenFlags& Written, const std::string& Run,
                      TWriteOutcome Outcome) {
    return writeLine(Time, Port, Before, Written, Run, outcomeField(Outcome, false));
}

TWriteOutcome THistoryEntry::OutcomeOf() const {
    return WriteOutcomeOfText(Outcome).value_or(TWriteOutcome::Pending);
}

std::string THistoryEntry::Shown() const {
    // Compares the word itself, not OutcomeOf(), which also gives Pending for an unknown word;
    // such a line is shown as it stands.
    if (Kind != TKind::Write || Outcome != WriteOutcomeText(TWriteOutcome::Pending))
        return Line;
    return Line.substr(0, Line.size() - Outcome.size()) + InterruptedText;
}

THistoryEntry ParseHistoryLine(const std::string& Line) {
    THistoryEntry entry;
    // The blanks go before the split, so that an outcome padded in place, "ok" and blanks, is read
    // as "ok" and Line ends with Outcome.
    entry.Line = withoutTrailingBlanks(Line);
    const std::vector<std::string> fields = split(entry.Line, '\t');
    // Lines of earlier versions have no run field.
    if (fields.size() >= 4 && fields.size() <= 5 && fields[1] == ReadKind &&
        (fields.size() == 4 || isRun(fields[4]))) {
        // Kind is set only once the flag bytes have parsed; a line that fails here stays Unknown,
        // with nothing but Line filled in.
        if (const auto flags = ParseFlagBytes<gem::ReadFlagBytes>(fields[3])) {
            entry.Kind = THistoryEntry::TKind::Read;
            entry.Flags = *flags;
            if (fields.size() == 5)
                entry.Run = fields[4];
        }
    } else if (fields.size() >= 5 && fields.size() <= 6 && fields[1] == WriteKind &&
               (fields.size() == 5 || isRun(fields[4]))) {
        const std::size_t arrow = fields[3].find(WriteArrow);
        if (arrow != std::string::npos) {
            const auto before = ParseFlagBytes<gem::WrittenFlagBytes>(fields[3].substr(0, arrow));
            const auto written = ParseFlagBytes<gem::WrittenFlagBytes>(
                fields[3].substr(arrow + std::string(WriteArrow).size()));
            if (before && written) {
                entry.Kind = THistoryEntry::TKind::Write;
                entry.Before = *before;
                entry.Written = *written;
                // The outcome is field 4 without a run and field 5 with one, the last in both
                // cases.
                entry.Outcome = fields.back();
                if (fields.size() == 6)
                    entry.Run = fields[4];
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
    : FFileName(std::move(FileName)), FExeName(std::move(ExeName)), FRun(ThisHistoryRun()),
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
        // Takes lines ended with "\r\n" as well.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // An empty line is neither numbered nor visited, and does not stop the reading.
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
            // A visitor that has seen enough is no failure, hence true.
            if (!visitLine())
                return true;
            at = static_cast<const char*>(nl) + 1;
        }
        // The rest of the block is the start of a line that the next block continues; line is
        // carried over until its end is found.
        line.append(at, end);
    }
    // fread gives 0 at the end of the file and on an error alike. Lines before the error have
    // already been visited, so a caller may hold part of the file when this returns false.
    if (std::ferror(file.get())) {
        if (Why)
            *Why = "cannot read";
        return false;
    }
    // The last line may lack its line end.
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

bool TConfigHistory::FindUndo(const std::string& Port, TUndoFinding& Finding,
                              std::string* Why) const {
    Finding = {};
    int lastReadNumber = 0;
    TReadFlags lastRead{};
    // One pass is enough. Take read (run A), write that landed (run A), read (run A), read (run
    // B), all on Port: WriteNumber is 2, LaterNumber 4, and BeforeNumber 1 if the first read holds
    // the flags the write was built on.
    return ForEach(
        [&](int Number, const THistoryEntry& Entry) {
            if (Entry.Kind == THistoryEntry::TKind::Unknown || Entry.Port != Port)
                return true;
            if (Entry.Kind == THistoryEntry::TKind::Write && Entry.Landed() != TLanded::No) {
                // A newer write replaces the whole finding, so a Later or BeforeNumber found for
                // an older one does not linger.
                Finding = {};
                Finding.WriteNumber = Number;
                Finding.Write = Entry;
                if (lastReadNumber > 0 && WrittenPart(lastRead) == Entry.Before)
                    Finding.BeforeNumber = lastReadNumber;
            } else if (Finding.WriteNumber > 0 && Finding.LaterNumber == 0 &&
                       (Entry.Run.empty() || Entry.Run != Finding.Write.Run)) {
                // Entries without a run count as another run's, since nothing shows they are this
                // one's. A write known not to have landed also counts here.
                Finding.LaterNumber = Number;
                Finding.Later = Entry;
            }
            // Kept up after the checks above, as a read can be the later entry and also the one a
            // following write was built on.
            if (Entry.Kind == THistoryEntry::TKind::Read) {
                lastReadNumber = Number;
                lastRead = Entry.Flags;
            }
            return true;
        },
        Why);
}

bool TConfigHistory::RecordRead(const std::string& Port, const TReadFlags& Flags,
                                std::string* Why) {
    if (FOwnRead && FOwnRead->Port == Port && FOwnRead->Flags == Flags &&
        fileSize(FileName()) == FOwnEnd)
        return true; // on file, and no one else has been here since
    if (!Append(ReadLine(HistoryTime(FNow()), Port, Flags, FRun), Why))
        return false;
    // Remembered only after the line is on file; otherwise a failed read line would be left out
    // the next time.
    FOwnRead = TOwnRead{Port, Flags};
    return true;
}

bool TConfigHistory::RecordWrite(const std::string& Port, const TWrittenFlags& Before,
                                 const TWrittenFlags& Written, TWriteOutcome Outcome,
                                 std::string* Why) {
    return Append(WriteLine(HistoryTime(FNow()), Port, Before, Written, FRun, Outcome), Why);
}

bool TConfigHistory::RecordWriteAhead(const std::string& Port, const TReadFlags& Before,
                                      const TBusMessage& Write, std::string* Why) {
    // What is left of an earlier write must not receive this one's outcome, even if an append
    // below fails.
    FAhead.reset();
    // Normally on file already: recorded when it was read.
    bool written = FOwnRead && FOwnRead->Flags == Before ? true : RecordRead(Port, Before, Why);
    const TWrittenFlags before = WrittenPart(Before);
    const TWrittenFlags carried = TGemSession::WrittenFlagsOf(Write);
    const std::string line = writeLine(HistoryTime(FNow()), Port, before, carried, FRun,
                                       outcomeField(TWriteOutcome::Pending, true));
    std::int64_t at = 0;
    // Why is passed on only while nothing has failed, so the first failure's message stands.
    if (!Append(line, written ? Why : nullptr, &at))
        return false;
    // Counted back from the line's end, less 1 for the newline: with a line of 120 bytes at offset
    // 1000 and a width of 16, the field is at 1103.
    const std::int64_t outcomeAt =
        at + static_cast<std::int64_t>(line.size() - 1 - WriteOutcomeWidth());
    FAhead = TAhead{Port, before, carried, outcomeAt};
    return written;
}

bool TConfigHistory::RecordWriteAndReadBack(const std::string& Port, const TReadFlags& Before,
                                            const TBusMessage& Write, const TGemSession& Session,
                                            TWriteOutcome& Outcome, std::string* Why) {
    const TWrittenFlags before = WrittenPart(Before);
    const TWrittenFlags carried = TGemSession::WrittenFlagsOf(Write);
    std::optional<TWrittenFlags> held;
    if (Session.ConfigRead())
        held = WrittenPart(Session.LastReadFlags());
    Outcome = outcomeAsItIs(Outcome, before, carried, held);

    bool written;
    // Taken out of FAhead, so a line written ahead is completed at most once.
    const std::optional<TAhead> ahead = std::exchange(FAhead, std::nullopt);
    // Only the line of this very write is completed. Both texts are padded to the same width, so
    // the file keeps its size and FOwnEnd stays right.
    if (ahead && ahead->Port == Port && ahead->Before == before && ahead->Written == carried)
        written = platform::OverwriteInFile(FileName(), ahead->OutcomeAt,
                                            outcomeField(TWriteOutcome::Pending, true),
                                            outcomeField(Outcome, true), Why);
    else
        written = RecordWrite(Port, before, carried, Outcome, Why);
    // Comes after the outcome, and RecordRead stands left of && so that the read-back is recorded
    // even when the outcome could not be.
    if (Session.ConfigRead())
        written = RecordRead(Port, Session.LastReadFlags(), written ? Why : nullptr) && written;
    return written;
}

bool TConfigHistory::Append(const std::string& Line, std::string* Why, std::int64_t* At) {
    std::int64_t at = 0;
    if (!platform::AppendLine(FileName(), Line, Why, &at))
        return false;
    // Counted from where the line was put, not from the file's size now, which may include a line
    // another process has added since.
    FOwnEnd = at + static_cast<std::int64_t>(Line.size());
    if (At)
        *At = at;
    return true;
}
