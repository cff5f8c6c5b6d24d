/*
 * Moves a request through its states; the Pending checks let only the first ending count, so a
 * late reply or second time-out changes nothing.
 */
#include "buslink/Request.h"

void TRequestNode::EchoSeen() {
    if (FState == TState::Queued)
        FState = TState::Echoed;
}

void TRequestNode::Answer(const TBusMessage& Reply) {
    if (!Pending())
        return;
    // The reply is stored first, because Complete then clears the SA in it too.
    FMsg = Reply;
    Complete(lrOk);
}

void TRequestNode::TimeOut() {
    if (!Pending())
        return;
    Complete(FState == TState::Echoed ? lrNoReply : lrNoEcho);
}

void TRequestNode::Disconnect() {
    if (!Pending())
        return;
    Complete(FSent ? lrDisconnectedAfterSend : lrDisconnected);
}

std::int32_t TRequestNode::Finish() {
    FState = TState::Done;
    return FOutcome;
}

void TRequestNode::Complete(std::int32_t Outcome) {
    FMsg.SA = 0;
    FOutcome = Outcome;
    FState = FWaited ? (Outcome == lrOk ? TState::Answered : TState::TimedOut) : TState::Done;
}
