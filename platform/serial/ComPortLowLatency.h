#pragma once
// Low latency where the driver offers it. A USB converter holds received bytes
// up to its latency timer (16 ms on an FTDI chip) before passing them on; a
// driver that keeps serial flags is asked on opening to pass them on at once
// (on an FTDI converter this sets the timer to 1 ms), and its previous
// setting is given back on closing. A driver that keeps no such flags (a
// pseudo-terminal, Windows) or refuses is left as it is.
#include <cstdint>
#include <optional>

namespace platform {

// The driver's serial flags of an open port (TIOCGSERIAL / TIOCSSERIAL on Linux).
class SerialDriverFlags {
public:
    virtual ~SerialDriverFlags() = default;
    // The flags word; nullopt when the driver keeps none or refuses to tell.
    virtual std::optional<int> Get(std::intptr_t handle) = 0;
    // False when the driver refuses.
    virtual bool Set(std::intptr_t handle, int flags) = 0;
};

// The OS's own: one file per OS.
SerialDriverFlags& SystemSerialDriverFlags();

// The driver's low-latency flag in that word (ASYNC_LOW_LATENCY).
constexpr int LowLatencyFlag = 1 << 13;

// Asks for low latency while it lives.
class LowLatency {
public:
    LowLatency(SerialDriverFlags& Driver, std::intptr_t Handle);
    ~LowLatency() { Restore(); }
    LowLatency(const LowLatency&) = delete;
    LowLatency& operator=(const LowLatency&) = delete;

    // Whether this turned it on (it was off, and the driver took it).
    bool TurnedOn() const { return turnedOn_; }
    // Gives back the driver's previous setting: only the one flag, so what
    // else changed meanwhile (the line speed) stays. Once.
    void Restore();

private:
    SerialDriverFlags& driver_;
    std::intptr_t handle_;
    bool turnedOn_ = false;
};

} // namespace platform
