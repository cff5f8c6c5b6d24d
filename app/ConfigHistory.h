#pragma once
// The history of configurations, gem-history.log beside gem.dat: one
// tab-separated line for every read (the first of each run, then each that
// found other flags than this run's last line holds), and one for every write
// attempt, written ahead before its request goes out and completed in place
// with its outcome:
//   2026-12-16T10:15:02+01:00 <TAB> read <TAB> COM2 /dev/ttyUSB0 <TAB> 81 40 00 00 00
//   <TAB> run 3f09a1c2b7de
//   2026-12-16T10:15:09+01:00 <TAB> write <TAB> COM2 /dev/ttyUSB0 <TAB> 81 40 00 00 -> 89 40 00 00
//   <TAB> run 3f09a1c2b7de <TAB> ok
// "run" names the process that wrote the line (one window, or one dorvikctl
// command), so undo can tell whether anyone else has been at the port since a
// write. A write line is first appended with the outcome "pending" and room
// for the longest outcome (blanks); when the outcome is known it is written
// over that field in place, so the line never moves and needs no more room. A
// line left "pending" is a write whose tool was ended meanwhile: it may have
// landed. Lines of earlier versions have no "run" field and are still read.
// The window and dorvikctl append to the same file; each line goes out whole
// or not at all and is on disk before the call returns. Recording costs the
// same however long the file has grown.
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

// The outcome's word in the history: "ok", "pending", "no reply" ...
std::string WriteOutcomeText(TWriteOutcome Outcome);

// Local time with its offset from UTC: "2026-12-16T10:15:02+01:00".
std::string HistoryTime(const QDateTime& When);

// The port as the history names it: its name and the device it opens,
// "COM2 /dev/ttyUSB0" (a device path names itself twice).
std::string HistoryPortText(const std::string& PortName);

// This process's run, as its lines name it: "run " and 12 hex digits.
std::string ThisHistoryRun();

std::string ReadLine(const std::string& Time, const std::string& Port, const TReadFlags& Flags,
                     const std::string& Run);
std::string WriteLine(const std::string& Time, const std::string& Port, const TWrittenFlags& Before,
                      const TWrittenFlags& Written, const std::string& Run,
                      TWriteOutcome Outcome);

// One line of the file, as far as it could be understood.
struct THistoryEntry {
    enum class TKind { Read, Write, Unknown };
    TKind Kind = TKind::Unknown;
    std::string Time;
    std::string Port;
    std::string Run;         // "run ..."; empty in lines of earlier versions
    TReadFlags Flags{};      // a read's five flag bytes
    TWrittenFlags Before{};  // a write's: the flags it was built on
    TWrittenFlags Written{}; // a write's: what it carried
    std::string Outcome;     // a write's outcome word, without the room left after it
    std::string Line;        // the line as it stands, without its end and trailing blanks

    // A write's outcome; Pending for a word of no outcome known here.
    TWriteOutcome OutcomeOf() const;
    // Whether a write is known to have changed the module.
    TLanded Landed() const { return WriteOutcomeRow(OutcomeOf()).Landed; }
    // The line as `history` shows it: a write left pending says it was interrupted.
    std::string Shown() const;
};
THistoryEntry ParseHistoryLine(const std::string& Line);

// How `history` shows a write whose tool ended before its outcome was known.
inline constexpr const char* InterruptedText = "interrupted: may have landed";

// What undo needs to know of the history of one port, by entry number.
struct TUndoFinding {
    // The last write on the port that landed or may have landed.
    int WriteNumber = 0;
    THistoryEntry Write;
    // The first entry on the port after it from another run (0: none): the
    // module may be another vehicle's now, or changed by someone else.
    int LaterNumber = 0;
    THistoryEntry Later;
    // The last read on the port before the write holding the flags it was
    // built on (0: none), which `restore` takes.
    int BeforeNumber = 0;
};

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

    // What undo on Port (as HistoryPortText names it) would revert, and
    // whether another run has been at the port since. WriteNumber 0: none.
    bool FindUndo(const std::string& Port, TUndoFinding& Finding, std::string* Why = nullptr) const;

    // Appends a read line, unless this run's last read line holds the same
    // flags of the same port and no other run has added a line since: every
    // run's first read is on file, and a run that reads the same flags again
    // and again adds one line.
    bool RecordRead(const std::string& Port, const TReadFlags& Flags, std::string* Why = nullptr);
    // A write line with its outcome, whole.
    bool RecordWrite(const std::string& Port, const TWrittenFlags& Before,
                     const TWrittenFlags& Written, TWriteOutcome Outcome,
                     std::string* Why = nullptr);
    // Before a write (Write, built on the read Before) goes out: the read it
    // is built on (unless it is this run's last read line, as it is when that
    // read was recorded), then its line with the outcome pending. False, with Why of
    // the first failure, when a line could not be written; the write goes out
    // all the same.
    bool RecordWriteAhead(const std::string& Port, const TReadFlags& Before,
                          const TBusMessage& Write, std::string* Why = nullptr);
    // After the write and its read-back, whose answer Session holds when it
    // succeeded: the write's outcome as it is (Outcome, the outcome by the
    // write's own answer, becomes the recorded one), written into the line
    // written ahead (or a whole line when there is none), then the
    // read-back's line. An answered write that the read-back does not hold is
    // a mismatch; one that changes no bit, unchanged; an unanswered one that
    // the read-back holds, ok (answer lost); one not read back, not read back.
    bool RecordWriteAndReadBack(const std::string& Port, const TReadFlags& Before,
                                const TBusMessage& Write, const TGemSession& Session,
                                TWriteOutcome& Outcome, std::string* Why = nullptr);

    // The clock of the time stamps; tests set a fixed one.
    void SetClock(std::function<QDateTime()> Now) { FNow = std::move(Now); }
    // The run the lines name; tests play several runs.
    void SetRun(std::string Run) { FRun = std::move(Run); }

private:
    bool Append(const std::string& Line, std::string* Why, std::int64_t* At = nullptr);
    std::string FFileName;
    std::string FExeName;
    std::string FRun;
    std::function<QDateTime()> FNow;
    // This run's last read line, and the file's size after this run's last
    // line (-1: none): while the file has not grown since, no other run has
    // been at it.
    struct TOwnRead {
        std::string Port;
        TReadFlags Flags;
    };
    std::optional<TOwnRead> FOwnRead;
    std::int64_t FOwnEnd = -1;
    // The write line written ahead, waiting for its outcome.
    struct TAhead {
        std::string Port;
        TWrittenFlags Before;
        TWrittenFlags Written;
        std::int64_t OutcomeAt; // offset of its outcome field in the file
    };
    std::optional<TAhead> FAhead;
};
