#pragma once
// The history of configurations, gem-history.log beside gem.dat: one
// tab-separated line for every read that found flags other than the last read
// line holds, and one for every write attempt with its outcome:
//   2026-12-16T10:15:02+01:00 <TAB> read <TAB> COM2 /dev/ttyUSB0 <TAB> 81 40 00 00 00
//   2026-12-16T10:15:09+01:00 <TAB> write <TAB> COM2 /dev/ttyUSB0 <TAB> 81 40 00 00 -> 89 40 00 00
//   <TAB> ok
// The window and dorvikctl append to the same file; each line goes out whole
// and is on disk before the call returns. Recording costs the same however
// long the file has grown: the last read line is looked for from the end.
#include "app/GemSession.h"
#include "buslink/FlagBytesText.h"
#include "platform/os/Application.h"

#include <QDateTime>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// "ok", "unchanged", "no reply", "no echo", "wrong answer", "mismatch",
// "disconnected, may have reached the module".
std::string WriteOutcomeText(TWriteOutcome Outcome);

// Local time with its offset from UTC: "2026-12-16T10:15:02+01:00".
std::string HistoryTime(const QDateTime& When);

// The port as the history names it: its name and the device it opens,
// "COM2 /dev/ttyUSB0" (a device path names itself twice).
std::string HistoryPortText(const std::string& PortName);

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
    // ("gem-history.log") of the executable ExeName, looked up anew on every
    // call as gem.dat is.
    explicit TConfigHistory(std::string FileName = {}, std::string ExeName = platform::ExeName());
    std::string FileName() const;

    // The lines of the file in order, numbered from 1 (empty lines are not
    // counted), read as they are visited until Visit returns false. None when
    // there is no file. False, with Why set, when it is there but cannot be
    // read, or is not a regular file.
    using TVisit = std::function<bool(int Number, const THistoryEntry& Entry)>;
    bool ForEach(const TVisit& Visit, std::string* Why = nullptr) const;
    // Every line of the file, in order.
    bool Load(std::vector<THistoryEntry>& Entries, std::string* Why = nullptr) const;

    // The flags of the file's last read line, looked for in its last
    // LastReadReach bytes only; none when there is none there.
    static constexpr std::int64_t LastReadReach = 256 * 1024;
    bool LastRead(std::optional<TReadFlags>& Flags, std::string* Why = nullptr) const;
    // The last write line of Port (as HistoryPortText names it) with the
    // outcome "ok", looked for from the end of the file.
    bool LastWrite(const std::string& Port, std::optional<THistoryEntry>& Entry,
                   std::string* Why = nullptr) const;

    // Appends a read line unless the last read line of the file (within
    // LastReadReach of its end) holds the same flags. Called after every successful read, and again
    // before a write goes out, so the read a write is built on is on disk first.
    bool RecordRead(const std::string& Port, const TReadFlags& Flags, std::string* Why = nullptr);
    bool RecordWrite(const std::string& Port, const TWrittenFlags& Before,
                     const TWrittenFlags& Written, TWriteOutcome Outcome,
                     std::string* Why = nullptr);
    // After a write (Write, built on the read Before) and its read-back, whose
    // answer Session holds when it succeeded: the write's line, then the
    // read-back's. An answered write that the read-back does not hold is
    // recorded, and left in Outcome, as a mismatch; an answered write that
    // changes no bit of what it was built on, as unchanged. False, with Why of the
    // first failure, when a line could not be written.
    bool RecordWriteAndReadBack(const std::string& Port, const TReadFlags& Before,
                                const TBusMessage& Write, const TGemSession& Session,
                                TWriteOutcome& Outcome, std::string* Why = nullptr);

    // The clock of the time stamps; tests set a fixed one.
    void SetClock(std::function<QDateTime()> Now) { FNow = std::move(Now); }

private:
    // The lines from the end of the file backwards, within Reach bytes of
    // its end (all of it when Reach is negative), until Visit returns false.
    bool ForEachFromEnd(std::int64_t Reach, const std::function<bool(const THistoryEntry&)>& Visit,
                        std::string* Why) const;
    bool Append(const std::string& Line, std::string* Why);
    std::string FFileName;
    std::string FExeName;
    std::function<QDateTime()> FNow;
};
