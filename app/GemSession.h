#pragma once
// One tester's configuration state with the GEM and the steps of its
// exchanges: the read request, taking or refusing an answer, a write built on
// the flags last read, and whether a read-back holds what was written. The
// window and dorvikctl both run their exchanges through it; the bus transfer
// itself (and, in the window, the trace of it) stays with the caller.
#include "app/GemConfig.h"
#include "app/WriteOutcome.h"
#include "checklist/CheckState.h"

#include <array>
#include <cstdint>
#include <optional>

// The five flag bytes a read returns and the four a write carries.
using TReadFlags = std::array<std::uint8_t, gem::ReadFlagBytes>;
using TWrittenFlags = std::array<std::uint8_t, gem::WrittenFlagBytes>;

// The flags of a read that a write carries: the first four.
inline TWrittenFlags WrittenPart(const TReadFlags& Flags) {
    return {Flags[0], Flags[1], Flags[2], Flags[3]};
}


class TGemSession {
public:
    // The last configuration the module returned (all zero at start). The
    // write request is built inside it, in place, and the link leaves in it
    // what it hands back.
    TBusMessage GemConfig;

    // Whether the flags of the last successful read are known to be the
    // module's own: a read has succeeded and no exchange has failed since.
    // Only then is a write built.
    bool ConfigRead() const { return FLastRead.has_value(); }
    // The flag bytes of that read; all zero when there is none.
    TReadFlags LastReadFlags() const;
    // Whether the flags are unknown, and what was shown of them may be wrong:
    // a read or a write failed, or the converter went away, and no read has
    // succeeded since. Before the first exchange nothing was taken from the
    // module, so nothing is unknown yet.
    bool FlagsUnknown() const { return FFlagsLost; }
    // The converter went away: the module behind it, when it is plugged back,
    // may hold other flags, or be another vehicle's. Before any read there is
    // nothing to forget, and nothing becomes unknown.
    void ConverterGone() {
        if (FLastRead)
            ForgetRead();
    }

    // Exchanges with the module under way (a start, stop, read or write,
    // waiting for its answer). Window events are handled inside that wait; an
    // input arriving then starts no write of its own.
    class TExchange {
    public:
        explicit TExchange(TGemSession& Session) : FSession(Session) { ++FSession.FRunning; }
        ~TExchange() { --FSession.FRunning; }
        TExchange(const TExchange&) = delete;
        TExchange& operator=(const TExchange&) = delete;

    private:
        TGemSession& FSession;
    };
    bool ExchangeRunning() const { return FRunning > 0; }

    // A fresh read request to the GEM.
    static TBusMessage ReadRequest();
    // Takes what a read returned: a read answer (with Res lrOk) becomes
    // GemConfig and the last read; anything else forgets the last read and
    // leaves GemConfig as it was. True when taken.
    bool AcceptRead(int Res, const TBusMessage& Answer);

    // Builds the write request in GemConfig on the flags last read, with row
    // Index's bit set when Current is csUnchecked and cleared otherwise (the
    // row as shown is flipped). False, with nothing built, without a read.
    bool BuildWrite(int Index, TCheckState Current);
    // The same with the four flag bytes given whole.
    bool BuildWrite(const TWrittenFlags& Flags);
    // Takes what a write returned: true for the write's answer; anything else
    // forgets the last read, since the module may or may not hold the change.
    bool AcceptWrite(int Res, const TBusMessage& Answer);

    // How a write exchange ended by its own answer, before any read-back.
    static TWriteOutcome WriteOutcome(int Res, const TBusMessage& Answer);
    // Whether the flags of a read answer hold the four bytes that Write carries.
    static bool Holds(const TBusMessage& ReadAnswer, const TBusMessage& Write);

    static TReadFlags ReadFlagsOf(const TBusMessage& ReadAnswer);
    static TWrittenFlags WrittenFlagsOf(const TBusMessage& Msg);

private:
    void ForgetRead() {
        FLastRead.reset();
        FFlagsLost = true;
    }

    // The reply of the last successful read; a write is built on its flags
    // only. Empty until a read succeeds, and again after any exchange that
    // failed without a successful read following it.
    std::optional<TBusMessage> FLastRead;
    bool FFlagsLost = false;
    int FRunning = 0;
};
