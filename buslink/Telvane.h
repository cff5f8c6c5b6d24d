#pragma once
// The bus link: owns the COM port to the serial bus converter and the poll
// timer, runs the rules of TLinkCore (the module registry, one request queue
// per module, the poll cycle) every 100 ms, and blocks its callers until
// their requests are completed. Driven by its port instead (SetPortDriven),
// a cycle runs as soon as bytes arrive or a request is queued, at the pace
// TPortPace keeps. A Qt object by nature: it owns a timer and is
// owned by its form. It opens its port, reads its clock and shows its boxes
// through the platform parts it is given.
#include "buslink/BusMessage.h"
#include "buslink/LinkCore.h"
#include "buslink/PortPace.h"
#include "platform/PlatformParts.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

class T_Telvane : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Port READ Port WRITE SetPort)
    Q_PROPERTY(uchar Tester READ Tester WRITE SetTester)
    Q_PROPERTY(int InCount READ InCount)
    Q_PROPERTY(bool ShowErrors READ ShowErrors WRITE SetShowErrors)
    Q_PROPERTY(bool Opened READ Opened)
    Q_PROPERTY(bool InUse READ InUse)

public:
    static constexpr int PollIntervalMs = 100;
    // How often a port-driven link looks at a port that cannot tell when
    // bytes arrive, while a request is queued or on its way.
    static constexpr int ShortPollMs = 2;

    // The poll timer runs from here on; the port stays closed until the first
    // registration. The parts are the real ones unless a test passes its doubles.
    explicit T_Telvane(QObject* owner, platform::TPlatformParts parts = {});
    ~T_Telvane() override;

    int Port() const { return FPort; }
    // Records the number; an open port is closed and the new one opened.
    void SetPort(int value);
    std::uint8_t Tester() const { return FCore.Tester(); }
    void SetTester(std::uint8_t value) { FCore.SetTester(value); }
    bool ShowErrors() const { return FShowErrors; }
    void SetShowErrors(bool value) { FShowErrors = value; }
    // Bytes waiting right now (the port layer's buffer and the driver's queue); 0 while closed.
    int InCount() const;
    bool Opened() const;
    bool InUse() const { return FInUse; }
    // Off (the default): a cycle every PollIntervalMs. On: a cycle whenever
    // bytes arrive on the port or a request is queued, and when the pace
    // says something is due; the poll timer stays off.
    void SetPortDriven(bool on);
    bool PortDriven() const { return FPortDriven; }

    // lrOk or lrAlreadyRegistered. The first registration opens the port.
    int RegisterModule(std::uint8_t Address);
    // Marks the module removed; the last unregistration closes the port.
    void UnregisterModule(std::uint8_t Address);
    // Blocking: they dispatch events until the poll cycle or their own
    // deadline (time-out plus one poll interval) completes the request.
    // StartDiagnostic first opens a port whose device has failed again by its
    // name (a converter plugged back in).
    void StartDiagnostic(std::uint8_t Address, int& Res);
    void StopDiagnostic(std::uint8_t Address, int& Res);
    // Msg.SA := Tester; on return Msg holds the reply (lrOk) or the request
    // with SA 0 (time-out).
    // A request ends within one poll cycle once the port's device has gone
    // away (lrDisconnected, lrDisconnectedAfterSend), and at once when it had
    // gone before the request was made.
    void Transact(TBusMessage& Msg, int& Res);

    // Port access. The poll cycle reads and writes; registration opens and closes.
    bool OpenPort();
    void ClosePort();
    bool WritePort(const std::uint8_t* Block, int Count);
    // Appends the waiting bytes to the core's input; false when nothing was
    // appended, the read was refused (InUse) or more than the limit is held.
    bool ReadInput();
    // Writes the frame of Msg with Tester as its source.
    bool SendFrame(TBusMessage Msg);

    // The rules and their state, for a look from outside.
    const buslink::TLinkCore& Core() const { return FCore; }

    // Called once when the poll cycle finds that the open port's device has
    // gone away (a converter pulled out), after the requests waiting on it
    // have ended; again only after the port was opened anew.
    std::function<void(QObject* Sender)> OnDisconnect;

public slots:
    // The poll timer's event: one poll cycle.
    void PollTick();

private:
    void ReopenFailedPort();
    // The open port's device has gone away.
    bool PortFailed() const;
    void DiagnosticRequest(std::uint8_t Address, std::uint8_t Service, int& Res);
    // Blocks until Request is completed; false when the link was destroyed meanwhile.
    bool WaitForRequest(TRequestNode& Request, const std::weak_ptr<TModuleNode>& Module);
    // Port-driven: has the open port tell when bytes arrive.
    void WatchPort();
    // Port-driven: a cycle as soon as the event loop runs.
    void WakeNow();
    // Port-driven: the next cycle, when the pace says.
    void ScheduleWake();

    const platform::TPlatformParts FParts;
    std::unique_ptr<platform::ComPort> FComHandle; // null while closed
    int FPort = 1;
    int FBaudRate = 10400;
    int FModuleCount = 0; // registrations less unregistrations: the port is open while above 0
    QTimer* FPollTimer = nullptr;
    QTimer* FWakeTimer = nullptr; // port-driven only
    bool FPortDriven = false;
    bool FPortTells = false;    // the open port calls when bytes arrive
    bool FWokenMidCycle = false; // bytes arrived while a cycle ran
    buslink::TPortPace FPace;
    buslink::TLinkCore FCore;
    bool FShowErrors = true;
    bool FInUse = false;
    bool FPolling = false; // a poll cycle is under way
    // The device failed and opening it again was given up: the next
    // StartDiagnostic tries once more.
    bool FPortLost = false;
    bool FDisconnectTold = false; // OnDisconnect was called for the port open now
};
