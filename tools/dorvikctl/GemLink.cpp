/*
 * Runs dorvikctl's reads and writes of the GEM's flags over one serial port and turns failures
 * into a line for the user and an exit status. Open comes first: it registers the module, which
 * opens the port. StartDiagnostic, Read and Write then send through FLink, and FExchange keeps the
 * session with the flags last read. Write builds on those flags, so a Read has to succeed before
 * it. FRegistered, FStarted and FGone note how far the run got, and the destructor undoes only
 * what took place.
 */
#include "GemLink.h"

#include "JsonReport.h"

#include "app/DisconnectedText.h"
#include "buslink/GemProtocol.h"
#include "buslink/Telvane.h"
#include "platform/PlatformParts.h"
#include "platform/os/HeldSignals.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/ComPortLock.h"
#include "platform/serial/PortCapture.h"
#include "tools/dorvikctl/OsTexts.h"
#include "tools/dorvikctl/PortList.h"
#include "tools/dorvikctl/WindowsPortList.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dorvikctl {

namespace {

// The link always runs on this COM port number when --port names a device path.
constexpr int DevicePathPort = 2;

// The leading slash is the whole test: "/dev/ttyUSB0" is a path, while "COM2" and a bare "ttyUSB0"
// are not and are handled as COM names below.
bool isDevicePath(const std::string& port) {
    return port.rfind("/", 0) == 0;
}

#ifndef _WIN32
// Whether path can be a serial port: a character device that is a terminal.
// One that cannot be opened to ask (no permission, held) may be one.
bool isSerialDevice(const std::string& path) {
    // stat follows links, so a /dev/serial/by-id/ name is judged by the device it leads to. A
    // plain file or a folder is refused here without being opened.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming this process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    // Asked before the close, as isatty needs the descriptor still open.
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}
#endif

// Builds the port opener in layers: the default one or one fixed to the device path, then the
// capture around whichever is in place. The capture has to come last, since it wraps the opener it
// finds. The parts keep pointers to dialogs and report, which are used long after this returns, so
// both must outlive the link.
platform::TPlatformParts partsFor(const std::string& port, const std::string& captureFile,
                                  platform::Dialogs& dialogs, TJsonReport* report) {
    // The dialogs named here: the default, the window's boxes, is not linked.
    platform::TPlatformParts parts{.dialogs = &dialogs};
    // A device path is opened as it stands, whatever COM port number the link uses.
    if (isDevicePath(port))
        parts.openPort = [port](const std::string&) { return platform::OpenComPort(port); };
    if (!captureFile.empty()) {
        // A capture that cannot be written is told once; the exchange goes on without it.
        auto capture = std::make_shared<platform::PortCapture>(
            captureFile, [captureFile, report](const std::string& why) {
                Tell(report, "could not write the capture " + captureFile + " (" + why +
                                 "); the exchange goes on without it.");
            });
        // The opener in place is copied into the lambda before the assignment replaces it; calling
        // parts.openPort from inside would lead back to the lambda itself. The capture is shared,
        // so a port opened again goes on with the same one. With a device path the link still asks
        // for its COM port, so the path is put in as the name the capture gets.
        parts.openPort = [open = parts.openPort, capture, port](const std::string& name) {
            const std::string named = isDevicePath(port) ? port : name;
            return platform::CaptureComPort(open(name), capture, named,
                                            platform::ComDevicePath(named));
        };
    }
    return parts;
}

} // namespace

void TGemLink::TStderrDialogs::ShowMessage(const std::string& Text) {
    Tell(FReport, Text);
}

platform::TModalResult TGemLink::TStderrDialogs::MessageDlgAbortRetry(const std::string& Text) {
    ShowMessage(Text);
    return platform::TModalResult::mrAbort;
}

// The members are initialized in the order the class declares them. Port is moved into FPort
// first, so what follows reads FPort and not the emptied parameter. FDialogs stands before FLink
// because the link gets its address; being destroyed in reverse order, the dialogs also outlive
// the link.
TGemLink::TGemLink(std::string Port, const std::string& Capture, TJsonReport* Report,
                   bool PollCycle)
    : FPort(std::move(Port)), FReport(Report), FDialogs(Report),
      FLink(new T_Telvane(nullptr, partsFor(FPort, Capture, FDialogs, Report))),
      FExchange([this] { return HistoryPortText(FPort); },
                [Report](const std::string& FileName, const std::string& Why) {
                    Tell(Report, "could not write the history " + FileName + " (" + Why +
                                     "); the exchange goes on without it.");
                }) {
    FLink->SetPortDriven(!PollCycle);
    // Failures are told on stderr by the caller, in words of its own.
    FLink->SetShowErrors(false);
    FLink->SetTester(0xF0);
    // The fourth character is the number: "COM3"[3] - '0' gives 3. This relies on the caller
    // having let through only COM1..COM4 or a device path; a shorter name would have no digit
    // there. The port is set here because Open's registration already uses it.
    FLink->SetPort(isDevicePath(FPort) ? DevicePathPort : FPort[3] - '0');
}

// The stop goes out while the module is still registered, and unregistering comes last. A start
// that failed leaves FStarted false, so no stop is sent; after a lost device FGone skips it too,
// as it could not arrive and the loss was already told.
TGemLink::~TGemLink() {
    if (FStarted && !FGone) {
        int Res = lrOk;
        FLink->StopDiagnostic(GemAddress, Res);
        // What was asked is done; only the stop is told.
        if (IsDisconnected(Res))
            Tell(FReport, DisconnectedText(PortText(), "stopping diagnostic mode", Res, false) +
                              " The module leaves it by itself once no keep-alive comes.");
    }
    if (FRegistered)
        FLink->UnregisterModule(GemAddress);
}

std::string TGemLink::PortText() const {
    const std::string device = platform::ComDevicePath(FPort);
    // Where the system's device name is the COM name itself, brackets would only repeat it.
    if (isDevicePath(FPort) || device == FPort)
        return FPort;
    return FPort + " (" + device + ")";
}

// Tells the reason and hands the status back unchanged, so that a failing path can do both in one
// return statement.
TExitStatus TGemLink::Failed(TExitStatus Status, const std::string& What) const {
    Tell(FReport, What);
    return Status;
}

// The text starts with a space because callers append it straight to a finished sentence. They
// append it without a test, so an empty result simply adds nothing.
std::string TGemLink::RenameHint() const {
    if (!OsTexts().devicePaths)
        return OsTexts().otherPortHint;
    const std::string example = "/dev/ttyUSB0";
    if (isDevicePath(FPort))
        return {};
    // Never the device already in effect (DORVIK_COM2=/dev/ttyUSB0, or a link to it).
    const std::string device = platform::ComDevicePath(FPort);
    std::error_code ec;
    // The plain comparison is needed beside equivalent, which reports an error and gives false
    // when neither file exists. With COM2 mapped to /dev/ttyUSB0 and the converter unplugged, only
    // the comparison notices that the example is the device already in use.
    if (device == example || std::filesystem::equivalent(device, example, ec))
        return {};
    return " If the converter is another device, name it: --port " + example + ", or DORVIK_" +
           FPort + "=" + example + ".";
}

namespace {

// Who holds the port, and what ends that: the window holds it from its
// start until it is closed; dorvikctl for one command.
std::string holderText(const platform::TPortHolder& Holder) {
    const std::string pid = "(pid " + std::to_string(Holder.Pid) + ")";
    if (Holder.Program == "dorvik")
        return "the Dorvik window " + pid +
               " holds the port, from its start until it is closed. Close it, then try again.";
    if (Holder.Program == "dorvikctl")
        return "another dorvikctl " + pid +
               " holds the port while its command runs. Wait for it or end it, then try again.";
    // A holder whose program name is empty still gets its number told: pid 812 gives "a process
    // (pid 812) holds the port."
    return (Holder.Program.empty() ? std::string("a process") : Holder.Program) + " " + pid +
           " holds the port. Close it, then try again.";
}

} // namespace

// Success is judged by whether the link is open after registering. Only then is the cause of a
// failure looked for, from the most definite to the least: missing, no hardware, not serial, held
// by a known process, refused. Each text relies on the earlier causes being ruled out, so the
// order of the checks is part of their meaning.
TExitStatus TGemLink::Open() {
    FLink->RegisterModule(GemAddress);
    // Set before the port is checked, so the destructor also unregisters the module when the open
    // failed.
    FRegistered = true;
    if (FLink->Opened())
        return ExitDone;
#ifdef _WIN32
    return Failed(ExitNoPort, WindowsOpenFailure(FPort));
#else
    const std::string device = isDevicePath(FPort) ? FPort : platform::ComDevicePath(FPort);
    std::error_code ec;
    // With an error code, a path that cannot be looked up counts as missing instead of throwing.
    if (!std::filesystem::exists(device, ec))
        return Failed(ExitNoPort, "cannot open " + PortText() +
                                      ": there is no such device. "
                                      "Plug the converter in; `dorvikctl ports` lists the serial "
                                      "devices found." +
                                      RenameHint());
    // The 8250 driver keeps /dev/ttyS0..3 whether or not a UART is there; its
    // open fails with an I/O error, which would read as a refusal.
    if (HasNoHardware(device))
        return Failed(ExitNoPort, "cannot open " + PortText() +
                                      ": no hardware: the kernel keeps this serial port, but "
                                      "there is no UART behind it. Plug the converter in; "
                                      "`dorvikctl ports` lists the serial devices found." +
                                      RenameHint());
    // A device that cannot be opened passes this test and goes on to the holder and permission
    // texts. A port without a UART would pass it in the same way, which is why that check stands
    // above.
    if (!isSerialDevice(device))
        return Failed(ExitNoPort, "cannot open " + PortText() +
                                      ": not a serial device. `dorvikctl ports` lists the serial "
                                      "devices found." +
                                      RenameHint());
    if (const auto holder = platform::ComDeviceHolder(device))
        return Failed(ExitNoPort, "cannot open " + PortText() + ": " + holderText(*holder));
    return Failed(ExitNoPort,
                  "cannot open " + PortText() +
                      ": the device is there but refused. You may lack the permission: join "
                      "the dialout group (sudo usermod -aG dialout $USER, then log in again); "
                      "or another program holds the port: close it." +
                      RenameHint());
#endif
}

TExitStatus TGemLink::Disconnected(int Res, const std::string& Doing, bool Writing) const {
    FGone = true; // told once: the stop that follows says nothing more
    // Once the write has been sent the module may hold the new flags, so the user is told to read
    // first. In the other cases nothing was changed by the request, and trying again is enough.
    const std::string then = Writing && Res == lrDisconnectedAfterSend
                                 ? " Plug it back in, then `dorvikctl read`."
                                 : " Plug it back in and try again.";
    return Failed(ExitStatusOf(TWriteOutcome::Disconnected),
                  DisconnectedText(PortText(), Doing, Res, Writing) + then);
}

// Doing is a phrase that has to fit both "the request for ..." and "while ...", such as "reading
// the flags". An outcome without a case of its own gives its status and tells nothing.
TExitStatus TGemLink::ExchangeFailed(TWriteOutcome Outcome, const std::string& Doing) const {
    const TExitStatus status = ExitStatusOf(Outcome);
    switch (Outcome) {
    case TWriteOutcome::NoEcho:
        return Failed(status,
                      "no bus converter answers on " + PortText() + ": the request for " + Doing +
                          " never came back from the bus. Check that the converter is plugged "
                          "in, powered and on the bus, and that this is its port (`dorvikctl "
                          "ports`)." +
                          RenameHint());
    case TWriteOutcome::NoReply:
        // Answered before in this run, silent now: a module that needs a
        // longer pause after its answer than the 55 ms kept here.
        if (FStarted && FLink->PortDriven())
            return Failed(status, "the module on " + PortText() +
                                      " answered at first, but not while " + Doing +
                                      ". It may need longer pauses between requests: try again "
                                      "with --poll-cycle.");
        return Failed(status, "the converter on " + PortText() +
                                        " works, but no module answered while " + Doing +
                                        ". Check that the GEM is connected and the ignition "
                                        "is on, then try again.");
    case TWriteOutcome::WrongAnswer:
        return Failed(status,
                      "the module at address 0x52 answered with another service while " + Doing +
                          ". It may not be a GEM, or the line is disturbed; try again.");
    default:
        return status;
    }
}

TExitStatus TGemLink::StartDiagnostic() {
    // Lives until the function returns, so it covers the request and also the telling of its
    // failure.
    const platform::THeldSignals hold;
    int Res = lrOk;
    FLink->StartDiagnostic(GemAddress, Res);
    if (Res == lrOk) {
        FStarted = true;
        return ExitDone;
    }
    if (IsDisconnected(Res))
        return Disconnected(Res, "starting diagnostic mode", false);
    // With success and disconnection ruled out, anything but lrNoReply is told as a missing echo,
    // which points the user at the converter rather than at the module.
    return ExchangeFailed(Res == lrNoReply ? TWriteOutcome::NoReply : TWriteOutcome::NoEcho,
                          "starting diagnostic mode");
}

// The request message is also where the answer arrives: Transact gets it by name, and TakeRead
// then judges it together with Res. With Record false the read stays out of the history until
// RecordRead or a write puts it there.
TExitStatus TGemLink::Read(bool Record) {
    const platform::THeldSignals hold;
    TBusMessage request = TGemExchange::ReadRequest();
    int Res = lrOk;
    FLink->Transact(request, Res);
    if (!FExchange.TakeRead(Res, request)) {
        if (IsDisconnected(Res))
            return Disconnected(Res, "reading the flags", false);
        // lrOk here means the transfer itself worked but TakeRead refused the content, so the
        // module answered with something else. Other results are sorted by the session.
        const TWriteOutcome outcome =
            Res == lrOk ? TWriteOutcome::WrongAnswer : TGemSession::WriteOutcome(Res, request);
        return ExchangeFailed(outcome, "reading the flags");
    }
    if (Record)
        FExchange.RecordRead();
    return ExitDone;
}

void TGemLink::RecordRead() {
    FExchange.RecordRead();
}

// Sends one write, reads the flags back and tells the outcome the two give together. The steps on
// the write object depend on their order: Built, Request, Answered, the read-back, then Complete.
// The status can differ from what the answer alone suggests, because what the module holds
// afterwards decides.
TExitStatus TGemLink::Write(const TWrittenFlags& Flags) {
    // Ended meanwhile: the exchange, its read-back and its history finish first.
    TGemWrite write(FExchange, Flags);
    if (!write.Built()) {
        // An unbuilt write has two causes, and this one is not a failure: nothing was sent because
        // the run was ended, so nothing is told.
        if (platform::THeldSignals::Held())
            return ExitDone; // ended before the write went out: it does not go out
        return Failed(ExitNoModule, "the flags were not read, so nothing was written.");
    }
    int Res = lrOk;
    FLink->Transact(write.Request(), Res);
    // Handed over before the read-back, which runs its own exchange through FExchange and has its
    // own Res.
    write.Answered(Res);
    // Read back whatever the answer: it shows what the module holds now. Its
    // line goes to the history after the write's.
    const TExitStatus readBack = write.ReadBackWanted() ? Read(false) : ExitDone;
    // Called after the read-back so that it can weigh both. An answer that was lost while the new
    // flags are read back gives OkAnswerLost, not a failure.
    const TWriteOutcome outcome = write.Complete();
    // Stored before the returns below, so LastWriteOutcome also has a value when the device went
    // away.
    FLastWrite = outcome;
    // Res belongs to the write alone. A device lost during the read-back was already told by Read.
    if (IsDisconnected(Res))
        return Disconnected(Res, "writing the flags", true);
    const TWriteOutcome answer = write.AnswerOutcome();
    // Taken after the read-back, so the texts below name the flags from the latest read the
    // session has.
    const std::string held = FlagBytesText(TGemSession::WrittenFlagsOf(Session().GemConfig));
    const TExitStatus status = ExitStatusOf(outcome);
    switch (outcome) {
    case TWriteOutcome::Ok:
    case TWriteOutcome::Unchanged:
        // The answer alone is not enough: a write answered well whose read-back found no module
        // returns the read's status. Where no read-back was wanted, readBack is ExitDone and this
        // is passed.
        if (readBack != ExitDone)
            return Failed(readBack, "the write was answered, but reading it back failed, so it "
                                    "is not known whether the module holds it.");
        return status;
    case TWriteOutcome::OkAnswerLost:
        Tell(FReport, "the module holds the new flags; its answer was lost.");
        return status;
    case TWriteOutcome::Mismatch:
        // The same mismatch has two readings. With a good answer the module accepted the write and
        // kept other flags; without one it is only known that its flags match neither set.
        if (answer == TWriteOutcome::Ok)
            return Failed(status,
                          "the module answered the write but does not hold it: it holds " + held +
                              " instead of " +
                              FlagBytesText(TGemSession::WrittenFlagsOf(write.Written())) +
                              ". Its configuration may be locked; check the module.");
        return Failed(status, "the module did not answer the write, and it holds " + held +
                                       ": neither the flags before nor the ones written. "
                                       "Check the module.");
    case TWriteOutcome::NoReply:
        return Failed(status, "no module answered while writing, and the module still "
                                    "holds " +
                                        held + ": the write did not land. Try again.");
    case TWriteOutcome::NotReadBack:
        return Failed(status,
                      "no module answered while writing, and reading the flags back failed: "
                      "the write may have landed. `dorvikctl read` shows what the module holds.");
    case TWriteOutcome::NoEcho:
        // Read back all the same: the module still holds the flags it was built on.
        if (Session().ConfigRead())
            return Failed(status, "the request for writing the flags never came back from the "
                                  "bus, and the module still holds " +
                                      held + ": the write did not land. Try again.");
        return ExchangeFailed(outcome, "writing the flags");
    default:
        return ExchangeFailed(outcome, "writing the flags");
    }
}

} // namespace dorvikctl
