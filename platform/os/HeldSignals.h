#pragma once
// Letting an exchange with the module finish when the user ends the tool
// (Ctrl+C, SIGTERM, a closed terminal's SIGHUP): while a THeldSignals lives,
// the first such signal is held and a second ends the process at once. When
// the outermost one ends, a held signal ends the process as it would have
// (its status is the signal's). One file per OS: on Windows nothing is held.
namespace platform {

class THeldSignals {
public:
    THeldSignals();
    // Ends the process by the held signal, if any, when this is the outermost.
    ~THeldSignals();
    THeldSignals(const THeldSignals&) = delete;
    THeldSignals& operator=(const THeldSignals&) = delete;

    // The signal held so far, 0 when none: no new exchange should start.
    static int Held();
};

} // namespace platform
