#include "buslink/Telvane.h"

#include "buslink/Frame.h"
#include "platform/Clock.h"
#include "platform/ComPort.h"
#include "platform/Dialogs.h"
#include "platform/EventWait.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <string>

namespace {

constexpr double PollIntervalDays = T_Telvane::PollIntervalMs / platform::MsPerDay;

void Append(TRequestNode& head, TRequestNode* node) {
    TRequestNode* last = &head;
    while (last->Next)
        last = last->Next;
    last->Next = node;
    node->Prev = last;
    node->Next = nullptr;
}

void Unlink(TRequestNode* node) {
    node->Prev->Next = node->Next;
    if (node->Next)
        node->Next->Prev = node->Prev;
    node->Next = node->Prev = nullptr;
}

void FreeQueue(TRequestNode& head) {
    while (TRequestNode* r = head.Next) {
        Unlink(r);
        delete r;
    }
}

// Completion as the poll cycle's time-out does it.
void TimeOut(TRequestNode* r) {
    r->Msg.SA = 0;
    r->Outcome = r->Echoed ? lrNoReply : lrNoEcho;
    r->Completed = true;
}

} // namespace

T_Telvane::T_Telvane(QObject* owner) : QObject(owner) {
    FPollTimer = new QTimer(this);
    FPollTimer->setInterval(PollIntervalMs);
    connect(FPollTimer, &QTimer::timeout, this, &T_Telvane::PollTick);
    FPollTimer->start();
}

T_Telvane::~T_Telvane() {
    delete FPollTimer;
    FPollTimer = nullptr;
    ClosePort();
    while (TModuleNode* m = FModules.Next) {
        FModules.Next = m->Next;
        FreeQueue(m->Requests);
        delete m;
    }
    FreeQueue(FOrphans);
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
    for (;;) {
        // Named anew on every attempt: Port may change while the dialog is open.
        FComHandle = platform::OpenComPort("COM" + std::to_string(FPort));
        if (FComHandle || !FShowErrors)
            break;
        const auto answer =
            platform::MessageDlgAbortRetry("Error opening COM" + std::to_string(FPort) + ": ");
        if (answer == platform::TModalResult::mrAbort)
            break;
    }
    // A device that refuses the line settings is still used with its own.
    if (FComHandle)
        FComHandle->ApplyLineSettings(FBaudRate);
    return Opened();
}

void T_Telvane::ClosePort() {
    FComHandle.reset();
    FPortLost = false;
}

void T_Telvane::ReopenFailedPort() {
    const bool failed = FComHandle ? FComHandle->Failed() : FPortLost;
    if (!failed)
        return;
    // The modules' diagnostic mode went with the device: a start must go out again.
    for (TModuleNode* m = FModules.Next; m; m = m->Next)
        m->DiagnosticActive = false;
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
            platform::ShowMessage("Port is in use -- operation aborted");
        return false;
    }
    FInUse = true;
    const int waiting = InCount();
    if (!FComHandle || waiting <= 0) {
        FInUse = false;
        return false;
    }
    // Never more than the buffer holds; the rest stays with the driver for later cycles.
    const int room = InBufferSize - FInLength;
    const int read = FComHandle->Read(FInBuffer + FInLength, std::min(waiting, room));
    FInLength += std::clamp(read, 0, room);
    if (FInLength > InBufferLimit) {
        // InUse stays set while the box is open (and the poll timer is off), so
        // no second read, and no second box, can start meanwhile.
        platform::ShowMessage("Software error- Input Buffer overflow");
        FInUse = false;
        return false;
    }
    FInUse = false;
    return true;
}

// ---------------------------------------------------------------- frames

bool T_Telvane::SendFrame(TBusMessage Msg) {
    std::uint8_t frame[buslink::MaxFrameLength];
    const int length = buslink::BuildFrame(Msg, FTester, frame);
    if (length == 0)
        return false;
    return WritePort(frame, length);
}

std::uint8_t T_Telvane::FrameChecksum(const std::uint8_t* Frame, int Len) {
    return buslink::FrameChecksum(Frame, Len);
}

buslink::TExtract T_Telvane::ExtractFrame() {
    return buslink::ExtractFrame(FInBuffer, FInLength, FReceived);
}

void T_Telvane::ShiftInput(int Count) {
    buslink::ShiftInput(FInBuffer, FInLength, Count);
}

bool T_Telvane::SameMessage(const TBusMessage& A, const TBusMessage& B) {
    return buslink::SameMessage(A, B);
}

// ---------------------------------------------------------------- modules and requests

TModuleNode* T_Telvane::FindModule(std::uint8_t Address) const {
    for (TModuleNode* m = FModules.Next; m; m = m->Next)
        if (m->Address == Address)
            return m;
    return nullptr;
}

int T_Telvane::RegisterModule(std::uint8_t Address) {
    if (FindModule(Address))
        return lrAlreadyRegistered;
    auto* module = new TModuleNode;
    module->Address = Address;
    module->LastSent = platform::Now();
    TModuleNode* last = &FModules;
    while (last->Next)
        last = last->Next;
    last->Next = module;
    module->Prev = last;
    if (FModuleCount == 0)
        OpenPort();
    ++FModuleCount;
    return lrOk;
}

void T_Telvane::UnregisterModule(std::uint8_t Address) {
    TModuleNode* module = FindModule(Address);
    if (!module)
        return;
    module->Removed = true;
    if (--FModuleCount == 0)
        ClosePort();
}

TRequestNode* T_Telvane::QueueRequest(TModuleNode* Module, const TBusMessage& Msg, bool Waiting) {
    auto* request = new TRequestNode;
    request->Msg = Msg;
    request->Waiting = Waiting;
    request->QueuedAt = platform::Now();
    Append(Module->Requests, request);
    return request;
}

bool T_Telvane::WaitForRequest(TRequestNode* Request) {
    // Handlers run inside the wait; one of them may even destroy the link, and
    // the request with it.
    QPointer<T_Telvane> alive(this);
    // Bounded whatever happens to the poll cycle: one interval past the time-out
    // the wait completes the request itself.
    const double deadline = Request->QueuedAt + RequestTimeout + PollIntervalDays;
    platform::WaitUntil([&] { return !alive || Request->Completed; }, deadline);
    if (!alive)
        return false;
    if (!Request->Completed)
        TimeOut(Request);
    return true;
}

void T_Telvane::DiagnosticRequest(std::uint8_t Address, std::uint8_t Service, int& Res) {
    TBusMessage msg;
    msg.TA = Address;
    msg.SA = FTester;
    msg.Len = 1;
    msg.Data[0] = Service;
    Res = lrOk;
    TModuleNode* module = FindModule(Address);
    if (!module) {
        Res = lrNotRegistered;
        return;
    }
    const bool entering = Service == 0x10;
    if (module->DiagnosticActive == entering)
        return;
    TRequestNode* request = QueueRequest(module, msg, true);
    if (!WaitForRequest(request)) {
        Res = lrNoEcho;
        return;
    }
    Res = request->Outcome;
    request->Done = true;
    // Unless the poll cycle removed the module meanwhile (its request is then an orphan).
    bool orphaned = false;
    for (TRequestNode* r = FOrphans.Next; r; r = r->Next)
        orphaned = orphaned || r == request;
    if (Res == lrOk && !orphaned)
        module->DiagnosticActive = entering;
}

void T_Telvane::StartDiagnostic(std::uint8_t Address, int& Res) {
    if (FindModule(Address))
        ReopenFailedPort();
    DiagnosticRequest(Address, 0x10, Res);
}

void T_Telvane::StopDiagnostic(std::uint8_t Address, int& Res) {
    DiagnosticRequest(Address, 0x20, Res);
}

void T_Telvane::SendTesterPresent(std::uint8_t Address) {
    TBusMessage msg;
    msg.TA = Address;
    msg.SA = FTester;
    msg.Len = 1;
    msg.Data[0] = 0x3F;
    TModuleNode* module = FindModule(Address);
    if (!module)
        return;
    QueueRequest(module, msg, false);
}

void T_Telvane::Transact(TBusMessage& Msg, int& Res) {
    Msg.SA = FTester;
    TModuleNode* module = FindModule(Msg.TA);
    if (!module) {
        Res = lrNotRegistered;
        return;
    }
    TRequestNode* request = QueueRequest(module, Msg, true);
    if (!WaitForRequest(request)) {
        Msg.SA = 0;
        Res = lrNoEcho;
        return;
    }
    Res = request->Outcome;
    Msg = request->Msg;
    request->Done = true;
}

// ---------------------------------------------------------------- poll cycle

void T_Telvane::CleanupQueue(TRequestNode& Head, double Now) {
    TRequestNode* r = Head.Next;
    while (r) {
        TRequestNode* next = r->Next;
        if (r->Done) {
            Unlink(r);
            delete r;
        } else if (!r->Completed && Now - r->QueuedAt > RequestTimeout) {
            // An answer that has arrived is kept, even when its waiter (held
            // in a nested wait) has not taken it yet.
            TimeOut(r);
            if (!r->Waiting)
                r->Done = true;
        }
        r = next;
    }
}

void T_Telvane::RemoveModule(TModuleNode* Module) {
    Module->Prev->Next = Module->Next;
    if (Module->Next)
        Module->Next->Prev = Module->Prev;
    // A caller still waiting on a request keeps it until it is done with it.
    while (TRequestNode* r = Module->Requests.Next) {
        Unlink(r);
        if (r->Waiting && !r->Done)
            Append(FOrphans, r);
        else
            delete r;
    }
    delete Module;
}

void T_Telvane::PollTick() {
    FPollTimer->stop();
    QPointer<T_Telvane> alive(this);
    ReadInput();
    if (!alive)
        return; // destroyed from within one of ReadInput's message boxes

    // Frame phase. A dropped byte does not end it: unusable input is worked
    // off in the same cycle, so line noise never piles up in FInBuffer and the
    // frames behind it are seen at once.
    for (buslink::TExtract found; (found = ExtractFrame()) != buslink::TExtract::NoFrame;) {
        if (found == buslink::TExtract::Dropped)
            continue;
        if (FReceived.SA == FTester) {
            if (TModuleNode* m = FindModule(FReceived.TA))
                for (TRequestNode* r = m->Requests.Next; r; r = r->Next)
                    if (SameMessage(r->Msg, FReceived))
                        r->Echoed = true;
        } else if (TModuleNode* m = FindModule(FReceived.SA)) {
            // The oldest request still without its answer takes the reply. An
            // answered request may stay queued for a while (a keep-alive, or
            // one whose waiter is held by a nested wait); were it given the
            // reply again, the request behind it would time out and a write
            // the module carried out would be reported as unanswered. A
            // request that nobody waits on is done once answered.
            TRequestNode* first = m->Requests.Next;
            while (first && (first->Done || first->Completed))
                first = first->Next;
            if (first) {
                first->Msg = FReceived;
                first->Msg.SA = 0;
                first->Outcome = lrOk;
                first->Completed = true;
                if (!first->Waiting)
                    first->Done = true;
            }
        }
    }

    // Transmit phase: one frame per cycle, for all modules together.
    double now = platform::Now();
    [&] {
        for (TModuleNode* m = FModules.Next; m; m = m->Next)
            for (TRequestNode* r = m->Requests.Next; r; r = r->Next)
                if (!r->Echoed && !r->Done && !r->Completed) {
                    SendFrame(r->Msg);
                    m->LastSent = now;
                    return;
                }
    }();

    // Cleanup phase.
    now = platform::Now();
    for (TModuleNode* m = FModules.Next; m;) {
        TModuleNode* next = m->Next;
        CleanupQueue(m->Requests, now);
        if (m->Removed && !next) {
            RemoveModule(m);
            break;
        }
        if (now - m->LastSent > KeepAliveInterval && m->DiagnosticActive)
            SendTesterPresent(m->Address);
        m = next;
    }
    CleanupQueue(FOrphans, now);

    FPollTimer->start();
}
