#pragma once
// The bus link: owns the COM port to the serial bus converter, keeps one
// request queue per registered module address and polls the port every 100 ms.
// A Qt object by nature: it owns a timer and is owned by its form.
#include "buslink/BusMessage.h"
#include "buslink/Frame.h"

#include <QObject>

#include <cstdint>
#include <memory>

class QTimer;

namespace platform {
class ComPort;
}

// Link results.
constexpr int lrOk = 0;
constexpr int lrNoEcho = -1;            // the request's frame never came back from the bus
constexpr int lrNoReply = -2;           // it came back, the module never answered
constexpr int lrNotRegistered = -3;     // the address is not in the module list
constexpr int lrAlreadyRegistered = -4; // RegisterModule for a listed address

// One queued request. The list head is a record of the same type.
struct TRequestNode {
    TRequestNode* Next = nullptr;
    TRequestNode* Prev = nullptr;
    bool Echoed = false;
    bool Done = false;
    bool Waiting = false;
    // Set together with clearing Msg.SA. Waiters watch this flag, since with
    // Tester 0 the cleared SA cannot be told from a pending one.
    bool Completed = false;
    std::int32_t Outcome = lrNoEcho; // meaningful only once Completed
    double QueuedAt = 0;
    TBusMessage Msg;
};

// One registered module address. The list head is a record of the same type.
struct TModuleNode {
    TModuleNode* Next = nullptr;
    TModuleNode* Prev = nullptr;
    bool Removed = false;
    bool DiagnosticActive = false;
    double LastSent = 0;
    std::uint8_t Address = 0;
    TRequestNode Requests;
};

class T_Telvane : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Port READ Port WRITE SetPort)
    Q_PROPERTY(uchar Tester READ Tester WRITE SetTester)
    Q_PROPERTY(int InCount READ InCount)
    Q_PROPERTY(bool ShowErrors READ ShowErrors WRITE SetShowErrors)
    Q_PROPERTY(bool Opened READ Opened)
    Q_PROPERTY(bool InUse READ InUse)

public:
    // Spans of time in days.
    static constexpr double RequestTimeout = 0.00001;    // 0.864 s
    static constexpr double KeepAliveInterval = 0.00005; // 4.32 s
    static constexpr int PollIntervalMs = 100;
    static constexpr int InBufferSize = 1027;
    static constexpr int InBufferLimit = 1004; // more held after a read is an overflow

    // The poll timer runs from here on; the port stays closed until the first
    // registration.
    explicit T_Telvane(QObject* owner);
    ~T_Telvane() override;

    int Port() const { return FPort; }
    // Records the number; an open port is closed and the new one opened.
    void SetPort(int value);
    std::uint8_t Tester() const { return FTester; }
    void SetTester(std::uint8_t value) { FTester = value; }
    bool ShowErrors() const { return FShowErrors; }
    void SetShowErrors(bool value) { FShowErrors = value; }
    // Bytes waiting right now (the port layer's buffer and the driver's queue); 0 while closed.
    int InCount() const;
    bool Opened() const;
    bool InUse() const { return FInUse; }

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
    void Transact(TBusMessage& Msg, int& Res);

private slots:
    void PollTick();

private:
    friend struct TelvaneTestAccess; // tests drive the poll cycle by hand

    bool OpenPort();
    void ClosePort();
    bool WritePort(const std::uint8_t* Block, int Count);
    bool ReadInput();
    void ReopenFailedPort();

    bool SendFrame(TBusMessage Msg);
    static std::uint8_t FrameChecksum(const std::uint8_t* Frame, int Len);
    buslink::TExtract ExtractFrame();
    void ShiftInput(int Count);
    static bool SameMessage(const TBusMessage& A, const TBusMessage& B);

    void SendTesterPresent(std::uint8_t Address);
    TModuleNode* FindModule(std::uint8_t Address) const;

    TRequestNode* QueueRequest(TModuleNode* Module, const TBusMessage& Msg, bool Waiting);
    // Blocks until Request is completed; false when the link was destroyed meanwhile.
    bool WaitForRequest(TRequestNode* Request);
    void DiagnosticRequest(std::uint8_t Address, std::uint8_t Service, int& Res);
    void CleanupQueue(TRequestNode& Head, double Now);
    void RemoveModule(TModuleNode* Module);

    std::unique_ptr<platform::ComPort> FComHandle; // null while closed
    int FPort = 1;
    int FBaudRate = 10400;
    std::uint8_t FInBuffer[InBufferSize] = {};
    int FInLength = 0;
    int FModuleCount = 0;
    std::uint8_t FTester = 0;
    QTimer* FPollTimer = nullptr;
    TModuleNode FModules;
    TBusMessage FReceived;
    bool FShowErrors = true;
    bool FInUse = false;
    // The device failed and opening it again was given up: the next
    // StartDiagnostic tries once more.
    bool FPortLost = false;
    // Waited-on requests of removed modules: kept until their waiter is done.
    TRequestNode FOrphans;
};
