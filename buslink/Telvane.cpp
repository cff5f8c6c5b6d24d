#include "buslink/Telvane.h"

#include "buslink/Frame.h"
#include "buslink/GemProtocol.h"
#include "platform/os/EventWait.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

constexpr double PollIntervalDays = T_Telvane::PollIntervalMs / platform::MsPerDay;

} // namespace

T_Telvane::T_Telvane(QObject* owner, platform::TPlatformParts parts)
    : QObject(owner), FParts(std::move(parts)) {
    FPollTimer = new QTimer(this);
    FPollTimer->setInterval(PollIntervalMs);
    // A coarse timer lands anywhere from 95 to 105 ms.
    FPollTimer->setTimerType(Qt::PreciseTimer);
    connect(FPollTimer, &QTimer::timeout, this, &T_Telvane::PollTick);
    FPollTimer->start();
}

T_Telvane::~T_Telvane() {
    delete FPollTimer;
    FPollTimer = nullptr;
    delete FWakeTimer;
    FWakeTimer = nullptr;
    ClosePort();
}

// ---------------------------------------------------------------- port access

void T_Telvane::SetPort(int value) {
    if (value == FPort)
        return;
    FPort = value;
    if (Opened()) {
        ClosePort();
        OpenPort();
    }
}

bool T_Telvane::Opened() const {
    return FComHandle != nullptr;
}

int T_Telvane::InCount() const {
    if (!FComHandle)
        return 0;
    return std::max(0, FComHandle->BytesWaiting());
}

bool T_Telvane::OpenPort() {
    if (Opened())
        ClosePort();
    // This attempt is the one the user answers: a start does not try again.
    FPortLost = false;
    FDisconnectTold = false;
    for (;;) {
        // Named anew on every attempt: Port may change while the dialog is open.
        FComHandle = FParts.openPort("COM" + std::to_string(FPort));
        if (FComHandle || !FShowErrors)
            break;
        const auto answer = FParts.dialogs->MessageDlgAbortRetry("Error opening COM" +
                                                                 std::to_string(FPort) + ": ");
        if (answer == platform::TModalResult::mrAbort)
            break;
    }
    // A device that refuses the line settings is still used with its own.
    if (FComHandle)
        FComHandle->ApplyLineSettings(FBaudRate);
    if (FComHandle && FPortDriven)
        FPace.PortOpened(FParts.clock->Now());
    WatchPort();
    return Opened();
}

void T_Telvane::ClosePort() {
    FComHandle.reset();
    FPortTells = false;
    FPortLost = false;
    FDisconnectTold = false;
}

// ---------------------------------------------------------------- driven by the port

void T_Telvane::SetPortDriven(bool on) {
    if (on == FPortDriven)
        return;
    FPortDriven = on;
    if (on) {
        FPollTimer->stop();
        FWakeTimer = new QTimer(this);
        FWakeTimer->setSingleShot(true);
        // The gap is counted on the clock; the timer only wakes the cycle.
        FWakeTimer->setTimerType(Qt::PreciseTimer);
        connect(FWakeTimer, &QTimer::timeout, this, &T_Telvane::PollTick);
        WatchPort();
        ScheduleWake();
    } else {
        delete FWakeTimer;
        FWakeTimer = nullptr;
        FPollTimer->start();
    }
}

void T_Telvane::WatchPort() {
    if (!FPortDriven || !FComHandle || FPortTells)
        return;
    FPortTells = FComHandle->NotifyReadable([this] {
        // Bytes taken in while a cycle writes are read by the next one.
        FWokenMidCycle = true;
        WakeNow();
    });
}

void T_Telvane::WakeNow() {
    if (FWakeTimer)
        FWakeTimer->start(0);
}

void T_Telvane::ScheduleWake() {
    if (!FWakeTimer)
        return;
    const double now = FParts.clock->Now();
    std::optional<double> wake = FPace.NextWake(FCore, now);
    if (!FPortTells && buslink::TPortPace::Busy(FCore)) {
        const double look = now + ShortPollMs / platform::MsPerDay;
        wake = wake ? std::min(*wake, look) : look;
    }
    if (!wake) {
        FWakeTimer->stop(); // nothing due: the next byte or request wakes it
        return;
    }
    const double ms = std::ceil((*wake - now) * platform::MsPerDay);
    FWakeTimer->start(static_cast<int>(std::clamp(ms, 0.0, 24.0 * 3600 * 1000)));
}

bool T_Telvane::PortFailed() const {
    return FComHandle && FComHandle->Failed();
}

void T_Telvane::ReopenFailedPort() {
    const bool failed = FComHandle ? FComHandle->Failed() : FPortLost;
    if (!failed)
        return;
    // The modules' diagnostic mode went with the device: a start must go out
    // again, and no keep-alive queued for the old device goes out first, where
    // the start's answer would be taken for its answer.
    for (const std::shared_ptr<TModuleNode>& m : FCore.Modules())
        m->DiagnosticActive = false;
    FCore.Disconnect();
    OpenPort();
    FPortLost = !Opened();
}

bool T_Telvane::WritePort(const std::uint8_t* Block, int Count) {
    if (!FComHandle)
        return false;
    return FComHandle->Write(Block, Count) == Count;
}

bool T_Telvane::ReadInput() {
    if (FInUse) {
        if (FShowErrors)
            FParts.dialogs->ShowMessage("Port is in use -- operation aborted");
        return false;
    }
    FInUse = true;
    const int waiting = InCount();
    if (!FComHandle || waiting <= 0) {
        FInUse = false;
        return false;
    }
    // Never more than the buffer holds; the rest stays with the driver for later cycles.
    std::uint8_t bytes[buslink::TLinkCore::InBufferSize];
    const int read = FComHandle->Read(bytes, std::min(waiting, FCore.InRoom()));
    FCore.Receive(bytes, read);
    if (FCore.InLength() > buslink::TLinkCore::InBufferLimit) {
        // InUse stays set while the box is open (and the poll timer is off), so
        // no second read, and no second box, can start meanwhile.
        FParts.dialogs->ShowMessage("Software error- Input Buffer overflow");
        FInUse = false;
        return false;
    }
    FInUse = false;
    return true;
}

// ---------------------------------------------------------------- frames

bool T_Telvane::SendFrame(TBusMessage Msg) {
    std::uint8_t frame[buslink::MaxFrameLength];
    const int length = buslink::BuildFrame(Msg, Tester(), frame);
    if (length == 0)
        return false;
    return WritePort(frame, length);
}

// ---------------------------------------------------------------- modules and requests

int T_Telvane::RegisterModule(std::uint8_t Address) {
    if (FCore.RegisterModule(Address, FParts.clock->Now()) != lrOk)
        return lrAlreadyRegistered;
    if (FModuleCount == 0)
        OpenPort();
    ++FModuleCount;
    return lrOk;
}

void T_Telvane::UnregisterModule(std::uint8_t Address) {
    if (!FCore.UnregisterModule(Address))
        return;
    if (--FModuleCount == 0)
        ClosePort();
}

bool T_Telvane::WaitForRequest(TRequestNode& Request, const std::weak_ptr<TModuleNode>& Module) {
    // Handlers run inside the wait; one of them may even destroy the link.
    QPointer<T_Telvane> alive(this);
    const auto completed = [&] {
        // A device that has gone away is not waited for until the next cycle:
        // one runs now (what was read before still counts) and ends the request.
        if (Request.Pending() && !FPolling && PortFailed())
            PollTick();
        // Once the poll cycle has taken its module out, no cleanup looks at
        // the request: it times out here, at the first look past its time-out.
        if (Module.expired() &&
            FParts.clock->Now() - Request.QueuedAt() > buslink::TLinkCore::RequestTimeout)
            Request.TimeOut();
        return !Request.Pending();
    };
    // Bounded whatever happens to the poll cycle: one interval past the time-out
    // the wait completes the request itself.
    const double deadline =
        Request.QueuedAt() + buslink::TLinkCore::RequestTimeout + PollIntervalDays;
    platform::WaitUntil([&] { return !alive || completed(); }, deadline, *FParts.clock);
    if (!alive)
        return false;
    Request.TimeOut(); // nothing when completed
    return true;
}

void T_Telvane::DiagnosticRequest(std::uint8_t Address, std::uint8_t Service, int& Res) {
    TBusMessage msg = gem::ServiceRequest(Address, Service);
    msg.SA = Tester();
    Res = lrOk;
    // Not held across the wait: the poll cycle may take the module out.
    const std::weak_ptr<TModuleNode> module = FCore.FindModule(Address);
    if (module.expired()) {
        Res = lrNotRegistered;
        return;
    }
    const bool entering = Service == gem::StartDiagnosticService;
    if (module.lock()->DiagnosticActive == entering)
        return;
    if (PortFailed()) {
        Res = lrDisconnected;
        return;
    }
    const std::shared_ptr<TRequestNode> request =
        FCore.QueueRequest(*module.lock(), msg, FParts.clock->Now());
    WakeNow();
    if (!WaitForRequest(*request, module)) {
        Res = lrNoEcho;
        return;
    }
    Res = request->Finish();
    // Unless the poll cycle took the module out meanwhile.
    if (const std::shared_ptr<TModuleNode> listed = module.lock(); listed && Res == lrOk)
        listed->DiagnosticActive = entering;
}

void T_Telvane::StartDiagnostic(std::uint8_t Address, int& Res) {
    if (FCore.FindModule(Address))
        ReopenFailedPort();
    DiagnosticRequest(Address, gem::StartDiagnosticService, Res);
}

void T_Telvane::StopDiagnostic(std::uint8_t Address, int& Res) {
    DiagnosticRequest(Address, gem::StopDiagnosticService, Res);
}

void T_Telvane::Transact(TBusMessage& Msg, int& Res) {
    Msg.SA = Tester();
    // Not held across the wait: the poll cycle may take the module out.
    const std::weak_ptr<TModuleNode> module = FCore.FindModule(Msg.TA);
    if (module.expired()) {
        Res = lrNotRegistered;
        return;
    }
    if (PortFailed()) { // gone before: the request never goes out
        Msg.SA = 0;
        Res = lrDisconnected;
        return;
    }
    const std::shared_ptr<TRequestNode> request =
        FCore.QueueRequest(*module.lock(), Msg, FParts.clock->Now());
    WakeNow();
    if (!WaitForRequest(*request, module)) {
        Msg.SA = 0;
        Res = lrNoEcho;
        return;
    }
    Msg = request->Msg();
    Res = request->Finish();
}

// ---------------------------------------------------------------- poll cycle

void T_Telvane::PollTick() {
    if (FPolling)
        return; // a wait inside one of ReadInput's message boxes: the cycle goes on after it
    FPollTimer->stop();
    if (FWakeTimer)
        FWakeTimer->stop();
    FWokenMidCycle = false;
    QPointer<T_Telvane> alive(this);
    FPolling = true;
    ReadInput();
    if (!alive)
        return; // destroyed from within one of ReadInput's message boxes
    FPolling = false;
    // What was read before a failure still counts: an echo or a reply may be in it.
    FCore.TakeFrames();
    const double taken = FParts.clock->Now();
    if (FPortDriven)
        FPace.FramesTaken(FCore, taken);
    bool disconnected = false;
    if (PortFailed()) {
        // The driver has told: nobody waits out a time-out for a device that is gone.
        FCore.Disconnect();
        disconnected = !std::exchange(FDisconnectTold, true);
    } else if (!FPortDriven || FPace.MayTransmit(FCore, taken)) {
        if (const std::optional<TBusMessage> frame = FCore.Transmit(taken)) {
            if (FPortDriven)
                FPace.Transmitted(taken);
            // The write may block for the frame's time on the line, so the
            // cleanup reads the clock again.
            SendFrame(*frame);
        }
    }
    FCore.Cleanup(FParts.clock->Now());
    if (!FPortDriven)
        FPollTimer->start();
    else if (FWokenMidCycle)
        WakeNow();
    else
        ScheduleWake();
    if (disconnected && OnDisconnect)
        OnDisconnect(this);
}
