#pragma once
// The history of configurations, gem-history.log beside gem.dat: one
// tab-separated line for every read that found flags other than the last read
// line holds, and one for every write attempt with its outcome:
//   2026-12-16T10:15:02+01:00 <TAB> read <TAB> COM2 /dev/ttyUSB0 <TAB> 81 40 00 00 00
//   2026-12-16T10:15:09+01:00 <TAB> write <TAB> COM2 /dev/ttyUSB0 <TAB> 81 40 00 00 -> 89 40 00 00
//   <TAB> ok
// The window and dorvikctl append to the same file; each line goes out whole
// and is on disk before the call returns.
#include "app/GemSession.h"

#include <QDateTime>

#include <array>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// "ok", "no reply", "no echo", "wrong answer", "mismatch".
std::string WriteOutcomeText(TWriteOutcome Outcome);

// Local time with its offset from UTC: "2026-12-16T10:15:02+01:00".
std::string HistoryTime(const QDateTime& When);

// The port as the history names it: its name and the device it opens,
// "COM2 /dev/ttyUSB0" (a device path names itself twice).
std::string HistoryPortText(const std::string& PortName);

// Two upper-case hex digits a byte, blanks between: "81 40 00 00".
template <std::size_t N> std::string FlagBytesText(const std::array<std::uint8_t, N>& Flags) {
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < N; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(Flags[i]));
        out += i ? " " : "";
        out += pair;
    }
    return out;
}

// "81 40 00 00" back to its bytes: exactly N pairs of hex digits, blanks
// between them or not; nothing otherwise.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ParseFlagBytes(const std::string& Text) {
    std::array<std::uint8_t, N> flags{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < Text.size();) {
        if (Text[i] == ' ') {
            ++i;
            continue;
        }
        const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        if (count == N || i + 1 >= Text.size() || !hex(Text[i]) || !hex(Text[i + 1]))
            return std::nullopt;
        flags[count++] = static_cast<std::uint8_t>(std::stoi(Text.substr(i, 2), nullptr, 16));
        i += 2;
    }
    if (count != N)
        return std::nullopt;
    return flags;
}

std::string ReadLine(const std::string& Time, const std::string& Port, const TReadFlags& Flags);
std::string WriteLine(const std::string& Time, const std::string& Port, const TWrittenFlags& Before,
                      const TWrittenFlags& Written, TWriteOutcome Outcome);

// One line of the file, as far as it could be understood.
struct THistoryEntry {
    enum class TKind { Read, Write, Unknown };
    TKind Kind = TKind::Unknown;
    std::string Time;
    std::string Port;
    TReadFlags Flags{};      // a read's five flag bytes
    TWrittenFlags Before{};  // a write's: the flags it was built on
    TWrittenFlags Written{}; // a write's: what it carried
    std::string Outcome;     // a write's outcome text
    std::string Line;        // the line as it stands, without its end
};
THistoryEntry ParseHistoryLine(const std::string& Line);

class TConfigHistory {
public:
    // FileName: the history file; empty for the tool's own, ToolFileName
    // ("gem-history.log"), looked up anew on every call as gem.dat is.
    explicit TConfigHistory(std::string FileName = {});
    std::string FileName() const;

    // Every line of the file, in order; none when there is no file. False,
    // with Why set, when it is there but cannot be read.
    bool Load(std::vector<THistoryEntry>& Entries, std::string* Why = nullptr) const;

    // Appends a read line unless the last read line of the file holds the same
    // flags. Called after every successful read, and again before a write goes
    // out, so the read a write is built on is on disk first.
    bool RecordRead(const std::string& Port, const TReadFlags& Flags, std::string* Why = nullptr);
    bool RecordWrite(const std::string& Port, const TWrittenFlags& Before,
                     const TWrittenFlags& Written, TWriteOutcome Outcome,
                     std::string* Why = nullptr);

    // The clock of the time stamps; tests set a fixed one.
    void SetClock(std::function<QDateTime()> Now) { FNow = std::move(Now); }

private:
    bool Append(const std::string& Line, std::string* Why);
    std::string FFileName;
    std::function<QDateTime()> FNow;
};
