#pragma once
// How a write attempt ended, as the history records it, in one table: the
// word the history writes and whether the write is known to have changed the
// module. A new outcome is one enumerator and one row of WriteOutcomes, at
// the end: files written earlier hold only the words before it, and a tool
// of an earlier version reads a word it does not know as pending.
//
// Landed::Unknown is what undo must not take on trust: it reads the module
// and decides by what it holds (the flags the write carried: it landed; the
// flags it was built on: it did not).

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

enum class TWriteOutcome {
    Pending,      // written ahead, before the request went out; no outcome yet
    Ok,           // answered; the read-back (when there was one) holds it
    OkAnswerLost, // its answer was lost or wrong, but the read-back holds it
    Unchanged,    // answered, but it carried the flags it was built on
    NoReply,      // no answer, and the read-back shows it did not land
    NoEcho,       // the request never came back from the bus; nothing read back
    WrongAnswer,  // another service answered, and the read-back shows it did not land
    Mismatch,     // answered, but the read-back holds other flags than either
    NotReadBack,  // no answer, and the read-back failed: it may have landed
    Disconnected, // the converter went away after the request went out: it may have landed
    NotSent,      // the converter went away before the request went out: it did not land
};

enum class TLanded { Yes, No, Unknown };

struct TWriteOutcomeRow {
    TWriteOutcome Outcome;
    std::string_view Text;
    TLanded Landed;
};

inline constexpr std::array WriteOutcomes{
    TWriteOutcomeRow{TWriteOutcome::Pending, "pending", TLanded::Unknown},
    TWriteOutcomeRow{TWriteOutcome::Ok, "ok", TLanded::Yes},
    TWriteOutcomeRow{TWriteOutcome::OkAnswerLost, "ok (answer lost)", TLanded::Yes},
    TWriteOutcomeRow{TWriteOutcome::Unchanged, "unchanged", TLanded::No},
    TWriteOutcomeRow{TWriteOutcome::NoReply, "no reply", TLanded::No},
    TWriteOutcomeRow{TWriteOutcome::NoEcho, "no echo", TLanded::Unknown},
    TWriteOutcomeRow{TWriteOutcome::WrongAnswer, "wrong answer", TLanded::No},
    TWriteOutcomeRow{TWriteOutcome::Mismatch, "mismatch", TLanded::Unknown},
    TWriteOutcomeRow{TWriteOutcome::NotReadBack, "not read back", TLanded::Unknown},
    TWriteOutcomeRow{TWriteOutcome::Disconnected, "disconnected", TLanded::Unknown},
    TWriteOutcomeRow{TWriteOutcome::NotSent, "not sent", TLanded::No},
};

// The table lists every outcome, in the order of the enumeration.
constexpr bool WriteOutcomesInOrder() {
    for (std::size_t i = 0; i < WriteOutcomes.size(); ++i)
        if (static_cast<std::size_t>(WriteOutcomes[i].Outcome) != i)
            return false;
    return true;
}
static_assert(WriteOutcomesInOrder());

// An outcome missing from the table counts as pending: undo then reads the module.
constexpr const TWriteOutcomeRow& WriteOutcomeRow(TWriteOutcome Outcome) {
    for (const TWriteOutcomeRow& row : WriteOutcomes)
        if (row.Outcome == Outcome)
            return row;
    return WriteOutcomes[0];
}

// The outcome a history line names; none for a word of no outcome.
constexpr std::optional<TWriteOutcome> WriteOutcomeOfText(std::string_view Text) {
    for (const TWriteOutcomeRow& row : WriteOutcomes)
        if (row.Text == Text)
            return row.Outcome;
    return std::nullopt;
}

// The longest outcome word: a line written ahead leaves that much room for
// the outcome that completes it in place.
constexpr std::size_t WriteOutcomeWidth() {
    std::size_t width = 0;
    for (const TWriteOutcomeRow& row : WriteOutcomes)
        width = row.Text.size() > width ? row.Text.size() : width;
    return width;
}
