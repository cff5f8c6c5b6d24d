#pragma once
// What dorvikctl's exit status tells a script, in one table: each status with
// its meaning, and the status each outcome of an exchange ends in.
#include "app/WriteOutcome.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace dorvikctl {

enum TExitStatus : int {
    ExitDone = 0,
    ExitWrongUse = 1,
    ExitNoPort = 2,
    ExitNoConverter = 3,
    ExitNoModule = 4,
    ExitNotHeld = 5,
    ExitDisconnected = 6,
};

struct TExitStatusRow {
    TExitStatus Status;
    std::string_view Meaning;
};

inline constexpr std::array ExitStatuses{
    TExitStatusRow{ExitDone, "done"},
    TExitStatusRow{ExitWrongUse, "wrong use: message and usage on stderr"},
    TExitStatusRow{ExitNoPort, "the port cannot be opened"},
    TExitStatusRow{ExitNoConverter, "a request never came back from the bus"},
    TExitStatusRow{ExitNoModule, "no module answered, or it answered another service"},
    TExitStatusRow{ExitNotHeld, "the module does not hold what was written"},
    TExitStatusRow{ExitDisconnected, "the converter's device went away during an exchange"},
};

constexpr bool ExitStatusesInOrder() {
    for (std::size_t i = 0; i < ExitStatuses.size(); ++i)
        if (static_cast<std::size_t>(ExitStatuses[i].Status) != i)
            return false;
    return true;
}
static_assert(ExitStatusesInOrder());

// The status an exchange ends in, by its outcome (a read's failure counts as
// the write outcome of the same cause).
struct TOutcomeStatusRow {
    TWriteOutcome Outcome;
    TExitStatus Status;
};

inline constexpr std::array OutcomeStatuses{
    // Never the end of a write: the outcome is always known by then.
    TOutcomeStatusRow{TWriteOutcome::Pending, ExitNotHeld},
    TOutcomeStatusRow{TWriteOutcome::Ok, ExitDone},
    TOutcomeStatusRow{TWriteOutcome::OkAnswerLost, ExitDone},
    TOutcomeStatusRow{TWriteOutcome::Unchanged, ExitDone},
    TOutcomeStatusRow{TWriteOutcome::NoReply, ExitNoModule},
    TOutcomeStatusRow{TWriteOutcome::NoEcho, ExitNoConverter},
    TOutcomeStatusRow{TWriteOutcome::WrongAnswer, ExitNoModule},
    TOutcomeStatusRow{TWriteOutcome::Mismatch, ExitNotHeld},
    TOutcomeStatusRow{TWriteOutcome::NotReadBack, ExitNoModule},
    TOutcomeStatusRow{TWriteOutcome::Disconnected, ExitDisconnected},
};

constexpr bool OutcomeStatusesCoverEveryOutcome() {
    if (OutcomeStatuses.size() != WriteOutcomes.size())
        return false;
    for (std::size_t i = 0; i < OutcomeStatuses.size(); ++i)
        if (OutcomeStatuses[i].Outcome != WriteOutcomes[i].Outcome)
            return false;
    return true;
}
static_assert(OutcomeStatusesCoverEveryOutcome());

constexpr TExitStatus ExitStatusOf(TWriteOutcome Outcome) {
    return OutcomeStatuses[static_cast<std::size_t>(Outcome)].Status;
}

} // namespace dorvikctl
