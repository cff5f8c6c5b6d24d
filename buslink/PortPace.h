#pragma once
// The pace of a link whose cycle runs as soon as bytes arrive or a request is
// queued, instead of on a 100 ms poll timer. What the timer's interval kept by
// itself is kept here: one frame is on its way at a time (after a request went
// out nothing else goes until its echo and its answer came or it ended, and an
// unechoed frame goes again only one poll interval later), and a request never
// goes out sooner than MinRequestGapMs after the last answer, as modules on a
// K-line bus expect. Times are day counts, as the link's clock gives them.
#include "buslink/LinkCore.h"
#include "platform/os/Clock.h"

#include <optional>

namespace buslink {

class TPortPace {
public:
    // Least time from an answer's arrival to the next request on the bus.
    static constexpr int MinRequestGapMs = 55;
    // An unechoed frame goes again after this, as on the poll timer.
    static constexpr int ResendAfterMs = 100;
    static constexpr double MsDays = 1.0 / platform::MsPerDay;
    static constexpr double MinRequestGap = MinRequestGapMs * MsDays;
    static constexpr double ResendAfter = ResendAfterMs * MsDays;

    // The port was opened: the bus may have carried an answer (to another
    // run, another program) just before, so the gap counts from here too.
    void PortOpened(double Now) { FLastAnswerAt = Now; }
    // After the frame phase: Core's count of answers taken so far.
    void FramesTaken(const TLinkCore& Core, double Now);
    // Whether the transmit phase may send now.
    bool MayTransmit(const TLinkCore& Core, double Now) const;
    // A frame was handed to the port.
    void Transmitted(double Now) { FLastSentAt = Now; }
    // The earliest moment at which a cycle has work that no arriving byte
    // starts: a request that may go out, a frame to send again, a time-out, a
    // keep-alive. Nothing when there is none.
    std::optional<double> NextWake(const TLinkCore& Core, double Now) const;
    // Whether a request is queued or on its way: something a cycle must look at soon.
    static bool Busy(const TLinkCore& Core);


private:
    // The earliest moment the transmit phase may send; nothing while a frame
    // on its way waits for its answer.
    std::optional<double> TransmitAt(const TLinkCore& Core, double Now) const;

    int FAnswersSeen = 0;
    std::optional<double> FLastAnswerAt;
    double FLastSentAt = 0;
};

} // namespace buslink
