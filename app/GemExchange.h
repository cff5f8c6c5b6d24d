#pragma once
// The exchanges with the GEM as the window and dorvikctl both run them: a
// read, and a write that is recorded ahead in the history, sent, taken, read
// back and completed. The choices are made here, once: what a write is built
// on, how its answer counts, after which failures it is read back, and what
// the history records. The caller moves the bytes over its own link (the
// window traces around each transfer in its own routines, which the trace
// records name) and says what went wrong in its own words.
//
// A read:
//   TBusMessage request = TGemExchange::ReadRequest();
//   link.Transact(request, Res);
//   if (Exchange.TakeRead(Res, request)) ...   the answer is the last read
//   Exchange.RecordRead();                     a read of its own goes to the history
// A write:
//   TGemWrite write(Exchange, Index, Current);  built on the last read, recorded ahead
//   link.Transact(write.Request(), Res);
//   write.Answered(Res);                        true when the module answered the write
//   if (write.ReadBackWanted()) read, as above, but not recorded;
//   write.Complete();                           the outcome, in the line recorded ahead
#include "app/ConfigHistory.h"
#include "app/GemSession.h"
#include "platform/os/Application.h"
#include "platform/os/HeldSignals.h"

#include <functional>
#include <string>

class TGemExchange {
public:
    // The port as the history names it ("COM2 /dev/ttyUSB0"), asked at each
    // exchange: the window's port can change between them.
    using TPortText = std::function<std::string()>;
    // Told the first time the history cannot be written (its file and why);
    // the exchanges go on without it.
    using THistoryFailed = std::function<void(const std::string& FileName, const std::string& Why)>;

    TGemExchange(TPortText HistoryPort, THistoryFailed HistoryFailed,
                 std::string ExeName = platform::ExeName());

    TGemSession& Session() { return FSession; }
    const TGemSession& Session() const { return FSession; }

    // A fresh read request to the GEM.
    static TBusMessage ReadRequest() { return TGemSession::ReadRequest(); }
    // Takes what a read returned (see TGemSession::AcceptRead).
    bool TakeRead(int Res, const TBusMessage& Answer) { return FSession.AcceptRead(Res, Answer); }
    // Appends the last read to the history.
    void RecordRead();

private:
    friend class TGemWrite;
    // The first failure of the history in a run is told; later ones pass quietly.
    void CheckHistory(bool Written, const std::string& Why);

    TPortText FHistoryPort;
    THistoryFailed FHistoryFailed;
    TGemSession FSession;
    TConfigHistory FHistory;
    bool FHistoryFailureTold = false;
};

// One write, from its record ahead to its completed history line. While it
// lives, a signal that ends the tool is held: the write, its read-back and its
// history line finish first.
class TGemWrite {
public:
    // Builds the write on the flags last read, row Index flipped from Current
    // (as a double-click flips the row shown), and records it ahead.
    TGemWrite(TGemExchange& Exchange, int Index, TCheckState Current);
    // The same with the four flag bytes given whole.
    TGemWrite(TGemExchange& Exchange, const TWrittenFlags& Flags);
    TGemWrite(const TGemWrite&) = delete;
    TGemWrite& operator=(const TGemWrite&) = delete;

    // False without a read to build on, or when the tool was ended before the
    // write went out: nothing was built or recorded, and nothing may go out.
    bool Built() const { return FBuilt; }

    // The request to send; the link leaves the answer in it.
    TBusMessage& Request() { return FExchange.FSession.GemConfig; }
    // What the write carries, as it was built.
    const TBusMessage& Written() const { return FWritten; }

    // Takes the link's result of the transfer: true when the module answered
    // the write. Anything else forgets the last read, since the module may or
    // may not hold the change.
    bool Answered(int Res);
    // How the write ended by its own answer, before any read-back.
    TWriteOutcome AnswerOutcome() const { return FAnswer; }

    // Whether the caller reads the flags back before Complete: after every
    // answer and every failure, since only the module tells whether a failed
    // write landed; not once the converter's device went away, since nothing
    // can be read through it.
    bool ReadBackWanted() const;

    // The write's outcome as it is after the read-back (when there was one),
    // written into its line recorded ahead, then the read-back's line.
    TWriteOutcome Complete();

private:
    void RecordAhead();

    TGemExchange& FExchange;
    const platform::THeldSignals FHold;
    bool FBuilt = false;
    TReadFlags FBefore{};
    TBusMessage FWritten{};
    int FRes = 0; // the link's result of the transfer
    TWriteOutcome FAnswer = TWriteOutcome::Pending;
};
