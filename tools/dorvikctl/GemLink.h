#pragma once
// dorvikctl's exchanges with the GEM: the bus link on one port and the
// exchange service that the window runs too. Every failure is told on
// stderr in plain words and comes back as the exit status it gives.
#include "ExitStatus.h"
#include "app/GemExchange.h"
#include "platform/widgets/Dialogs.h"

#include <memory>
#include <optional>
#include <string>

class T_Telvane;

namespace dorvikctl {

class TJsonReport;

class TGemLink {
public:
    // Port: COM1..COM4 or a device path. Capture: a file that gets every byte
    // on the port (none when empty). Report: where --json keeps what is told.
    // PollCycle: the link runs on the 100 ms poll cycle; else as soon as the
    // port has bytes or a request is queued.
    explicit TGemLink(std::string Port, const std::string& Capture = {},
                      TJsonReport* Report = nullptr, bool PollCycle = false);
    // Ends diagnostic mode if it was started here, and closes the port.
    ~TGemLink();
    TGemLink(const TGemLink&) = delete;
    TGemLink& operator=(const TGemLink&) = delete;

    // Registers the GEM, which opens the port.
    TExitStatus Open();
    TExitStatus StartDiagnostic();
    // Reads the flags into the session and, with Record, into the history.
    TExitStatus Read(bool Record = true);
    // Puts the flags last read into the history (a read made without Record).
    void RecordRead();
    // Writes Flags on the flags last read, reads back and compares; records
    // the read it is built on first and the write's outcome last.
    TExitStatus Write(const TWrittenFlags& Flags);

    const TGemSession& Session() const { return FExchange.Session(); }
    // How the last Write ended; none before one was sent.
    std::optional<TWriteOutcome> LastWriteOutcome() const { return FLastWrite; }
    // "COM2 (/dev/ttyS1)", or the device path alone.
    std::string PortText() const;
    const std::string& Port() const { return FPort; }

private:
    TExitStatus Failed(TExitStatus Status, const std::string& What) const;
    // The converter's device went away while Doing; Writing adds what became of the write.
    TExitStatus Disconnected(int Res, const std::string& Doing, bool Writing) const;
    // The failure of one exchange, by its outcome; "reading" or "writing".
    TExitStatus ExchangeFailed(TWriteOutcome Outcome, const std::string& Doing) const;
    // How to name another device for a COM port; empty for a device path.
    std::string RenameHint() const;

    // No window: the link's boxes (the input overflow is shown whatever
    // ShowErrors says) become lines on stderr, and Abort/Retry answers Abort.
    class TStderrDialogs : public platform::Dialogs {
    public:
        explicit TStderrDialogs(TJsonReport* Report) : FReport(Report) {}
        void ShowMessage(const std::string& Text) override;
        platform::TModalResult MessageDlgAbortRetry(const std::string& Text) override;

    private:
        TJsonReport* FReport;
    };

    std::string FPort;
    TJsonReport* FReport;
    TStderrDialogs FDialogs;
    std::optional<TWriteOutcome> FLastWrite;
    std::unique_ptr<T_Telvane> FLink;
    TGemExchange FExchange;
    bool FRegistered = false;
    bool FStarted = false;
    mutable bool FGone = false; // the converter's device went away, and that was told
};

} // namespace dorvikctl
