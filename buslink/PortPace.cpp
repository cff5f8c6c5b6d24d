/*
 * Works out when a port-driven cycle may put a frame on the bus and when the next cycle is due. A
 * cycle calls FramesTaken first, so that MayTransmit counts the gap from the newest answer, then
 * Transmitted if it sends. MayTransmit and NextWake share TransmitAt, so a wake for sending falls
 * when sending is allowed.
 */
#include "buslink/PortPace.h"

#include <algorithm>

namespace buslink {

namespace {

// The cleanup's comparisons are strict: a wake one millisecond past the
// span always finds it passed.
constexpr double PastSpan = TPortPace::MsDays;

// The request sent and not yet answered, ended or echoed and answered; null for none.
const TRequestNode* onItsWay(const TLinkCore& Core) {
    for (const std::shared_ptr<TModuleNode>& m : Core.Modules())
        for (const std::shared_ptr<TRequestNode>& r : m->Requests)
            if (r->Pending() && r->Sent())
                return r.get();
    return nullptr;
}

bool anyQueued(const TLinkCore& Core) {
    for (const std::shared_ptr<TModuleNode>& m : Core.Modules())
        for (const std::shared_ptr<TRequestNode>& r : m->Requests)
            if (r->State() == TRequestNode::TState::Queued)
                return true;
    return false;
}

} // namespace

void TPortPace::FramesTaken(const TLinkCore& Core, double Now) {
    // Several answers taken in one cycle count as one arrival, stamped with the time passed in
    // rather than each frame's own.
    if (Core.AnswersSeen() != FAnswersSeen) {
        FAnswersSeen = Core.AnswersSeen();
        FLastAnswerAt = Now;
    }
}

std::optional<double> TPortPace::TransmitAt(const TLinkCore& Core, double Now) const {
    double at = Now;
    if (const TRequestNode* sent = onItsWay(Core)) {
        if (sent->Echoed())
            return std::nullopt; // its answer is due: the bus is the module's
        at = std::max(at, FLastSentAt + ResendAfter);
    }
    // The later limit wins: a frame sent at 0 ms without echo may go again at 100, but an answer
    // at 80 moves that to 135.
    if (FLastAnswerAt)
        at = std::max(at, *FLastAnswerAt + MinRequestGap);
    return at;
}

bool TPortPace::MayTransmit(const TLinkCore& Core, double Now) const {
    const std::optional<double> at = TransmitAt(Core, Now);
    return at && *at <= Now;
}

std::optional<double> TPortPace::NextWake(const TLinkCore& Core, double Now) const {
    std::optional<double> wake;
    const auto consider = [&](double at) { wake = wake ? std::min(*wake, at) : at; };
    // A request stays Queued until its echo is seen, so this also wakes the cycle to resend a sent
    // frame; an echoed one needs only its time-out.
    if (anyQueued(Core))
        if (const std::optional<double> at = TransmitAt(Core, Now))
            consider(*at);
    for (const std::shared_ptr<TModuleNode>& m : Core.Modules()) {
        for (const std::shared_ptr<TRequestNode>& r : m->Requests)
            if (r->Pending())
                consider(r->QueuedAt() + TLinkCore::RequestTimeout + PastSpan);
        if (m->DiagnosticActive)
            consider(m->LastSent + TLinkCore::KeepAliveInterval + PastSpan);
    }
    return wake;
}

bool TPortPace::Busy(const TLinkCore& Core) {
    for (const std::shared_ptr<TModuleNode>& m : Core.Modules())
        for (const std::shared_ptr<TRequestNode>& r : m->Requests)
            if (r->Pending())
                return true;
    return false;
}

} // namespace buslink
