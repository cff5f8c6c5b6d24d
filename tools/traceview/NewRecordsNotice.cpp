/*
 * Counts arriving records and hands them out as one notice text per interval, with WaitMs deciding
 * for Take when one is due.
 */
#include "tools/traceview/NewRecordsNotice.h"

#include <algorithm>

namespace traceview {

void NewRecordsNotice::Arrived(long long Count) {
    if (Count > 0)
        waiting_ += Count;
}

long long NewRecordsNotice::WaitMs(long long NowMs) const {
    if (waiting_ == 0)
        return -1;
    if (!lastMs_)
        return 0;
    // With the last notice at 5000, a call at 5300 gives 700.
    return std::max(0LL, *lastMs_ + IntervalMs - NowMs);
}

std::optional<QString> NewRecordsNotice::Take(long long NowMs) {
    if (WaitMs(NowMs) != 0)
        return std::nullopt;
    const long long count = waiting_;
    waiting_ = 0;
    lastMs_ = NowMs;
    return count == 1 ? QStringLiteral("1 new record")
                      : QStringLiteral("%1 new records").arg(count);
}

} // namespace traceview
