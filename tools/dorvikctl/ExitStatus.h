#pragma once
// What dorvikctl's exit status tells a script, in one table: each status with
// its meaning, and the status each outcome of an exchange ends in.
#include "app/WriteOutcome.h"

#include <array>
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
    std::string_view Result; // --json: the outcome's name ("result")
};

// --help prints these lines as they stand; the manual page's EXIT STATUS and
// the README's table begin each status with the same words (a test compares).
inline constexpr std::array ExitStatuses{
    TExitStatusRow{ExitDone, "done", "done"},
    TExitStatusRow{ExitWrongUse, "wrong use, or a history that cannot be read", "wrong-use"},
    TExitStatusRow{ExitNoPort, "the port cannot be opened", "no-port"},
    TExitStatusRow{ExitNoConverter, "no converter: a request never came back from the bus",
                   "no-converter"},
    TExitStatusRow{ExitNoModule, "no module answered, or it answered another service",
                   "no-module"},
    TExitStatusRow{ExitNotHeld, "the module does not hold what was written", "not-held"},
    TExitStatusRow{ExitDisconnected, "the converter was disconnected during an exchange",
                   "disconnected"},
};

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
    TOutcomeStatusRow{TWriteOutcome::NotSent, ExitDisconnected},
};

// One row for each outcome.
static_assert(OutcomeStatuses.size() == WriteOutcomes.size());

constexpr TExitStatus ExitStatusOf(TWriteOutcome Outcome) {
    for (const TOutcomeStatusRow& row : OutcomeStatuses)
        if (row.Outcome == Outcome)
            return row.Status;
    return ExitNotHeld;
}

} // namespace dorvikctl
