#pragma once
// What the viewer tells a screen reader of arriving records: "N new records",
// at most once a second, N counting every record since the last notice.
// Times are milliseconds on any clock that only goes forward.
#include <QString>

#include <optional>

namespace traceview {

class NewRecordsNotice {
public:
    static constexpr long long IntervalMs = 1000;

    void Arrived(long long Count);
    // The notice to give at Now, if one waits and the last was a second ago
    // or more; it is given by taking it.
    std::optional<QString> Take(long long NowMs);
    // How long until the waiting notice may be given; -1 when none waits.
    long long WaitMs(long long NowMs) const;
    // Records arrived while nobody listened are no news later.
    void Forget() { waiting_ = 0; }

private:
    long long waiting_ = 0;
    std::optional<long long> lastMs_;
};

} // namespace traceview
