#include "app/ConfigHistory.h"

#include "app/FlagNamesFile.h"
#include "platform/os/AppendFile.h"
#include "platform/os/WholeFile.h"
#include "platform/serial/ComPort.h"

#include <filesystem>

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
    case TWriteOutcome::NoReply:
        return "no reply";
    case TWriteOutcome::NoEcho:
        return "no echo";
    case TWriteOutcome::WrongAnswer:
        return "wrong answer";
    case TWriteOutcome::Mismatch:
        return "mismatch";
    }
    return "?";
}

std::string HistoryTime(const QDateTime& When) {
    // The time as the clock gave it (local time); Qt would write a zero
    // offset as "Z", the history always gives it in digits.
    const int offset = When.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return When.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + zone;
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

TConfigHistory::TConfigHistory(std::string FileName)
    : FFileName(std::move(FileName)), FNow([] { return QDateTime::currentDateTime(); }) {}

std::string TConfigHistory::FileName() const {
    return FFileName.empty() ? ToolFileName(HistoryFileName) : FFileName;
}

bool TConfigHistory::Load(std::vector<THistoryEntry>& Entries, std::string* Why) const {
    Entries.clear();
    const std::string name = FileName();
    std::error_code ec;
    if (!std::filesystem::exists(name, ec) && !ec)
        return true; // nothing recorded yet
    std::string bytes;
    if (!platform::ReadWholeFile(name, bytes, Why))
        return false;
    for (std::string line : split(bytes, '\n')) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            Entries.push_back(ParseHistoryLine(line));
    }
    return true;
}

bool TConfigHistory::RecordRead(const std::string& Port, const TReadFlags& Flags,
                                std::string* Why) {
    std::vector<THistoryEntry> entries;
    if (!Load(entries, Why))
        return false;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
        if (e->Kind != THistoryEntry::TKind::Read)
            continue;
        if (e->Flags == Flags)
            return true; // already the last read line
        break;
    }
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
    bool written =
        RecordWrite(Port, WrittenPart(Before), TGemSession::WrittenFlagsOf(Write), Outcome, Why);
    if (Session.ConfigRead())
        written = RecordRead(Port, Session.LastReadFlags(), written ? Why : nullptr) && written;
    return written;
}

bool TConfigHistory::Append(const std::string& Line, std::string* Why) {
    return platform::AppendToFile(FileName(), Line, Why);
}
