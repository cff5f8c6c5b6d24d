#pragma once
// One request in a module's queue and the link results it ends with.
#include "buslink/BusMessage.h"

#include <cstdint>

// Link results.
constexpr int lrOk = 0;
constexpr int lrNoEcho = -1;            // the request's frame never came back from the bus
constexpr int lrNoReply = -2;           // it came back, the module never answered
constexpr int lrNotRegistered = -3;     // the address is not in the module list
constexpr int lrAlreadyRegistered = -4; // RegisterModule for a listed address
// The port's device went away (a converter pulled out) while the request waited:
constexpr int lrDisconnected = -5;          // before its frame went to the port
constexpr int lrDisconnectedAfterSend = -6; // after: it may have reached the module

inline bool IsDisconnected(int Res) {
    return Res == lrDisconnected || Res == lrDisconnectedAfterSend;
}

// A request goes Queued -> Echoed (its own frame came back), and from either
// to Answered (a frame from its module) or TimedOut; then to Done, taken out
// by the next cleanup. A request with a waiter stays Answered or TimedOut
// until the waiter has taken its outcome; one without (a keep-alive) is Done
// at once. The waiter holds the request itself, so it outlives its queue.
class TRequestNode {
public:
    enum class TState { Queued, Echoed, Answered, TimedOut, Done };

    TRequestNode(const TBusMessage& Msg, double QueuedAt, bool Waited)
        : FMsg(Msg), FQueuedAt(QueuedAt), FWaited(Waited) {}

    TState State() const { return FState; }
    // Neither answered nor timed out: it may still go out, be echoed and take a reply.
    bool Pending() const { return FState == TState::Queued || FState == TState::Echoed; }
    bool Echoed() const { return FState == TState::Echoed; }
    bool Done() const { return FState == TState::Done; }
    // lrOk, lrNoEcho, lrNoReply or a disconnection once no longer pending.
    std::int32_t Outcome() const { return FOutcome; }
    double QueuedAt() const { return FQueuedAt; }
    // The request; after a reply, the reply. SA is 0 once no longer pending,
    // so its own echo no longer matches it.
    const TBusMessage& Msg() const { return FMsg; }

    // Its frame was handed to the port (it may have gone out, even in part).
    void Transmitted() { FSent = true; }
    bool Sent() const { return FSent; }

    void EchoSeen();
    void Answer(const TBusMessage& Reply);
    // lrNoReply when its echo was seen, lrNoEcho when not.
    void TimeOut();
    // The device went away: lrDisconnectedAfterSend once its frame was
    // handed to the port, else lrDisconnected.
    void Disconnect();
    // The waiter takes the outcome; the request is done.
    std::int32_t Finish();

private:
    void Complete(std::int32_t Outcome);

    TBusMessage FMsg;
    double FQueuedAt;
    bool FWaited; // fixed when queued: whether a caller waits for it
    bool FSent = false;
    TState FState = TState::Queued;
    std::int32_t FOutcome = lrNoEcho;
};
