/*
 * Holds two fixed sets of user texts, and OsTexts picks the one for the system the program is
 * built for. Each set is a static built on first use, so the references stay valid until the
 * program ends.
 */
#include "tools/dorvikctl/OsTexts.h"

namespace dorvikctl {

const TOsTexts& PosixTexts() {
    // The values follow the field order of TOsTexts. Five of them are plain strings, so two that
    // are swapped would still compile and show up in the wrong place.
    static const TOsTexts texts{
        true,
        "COM1..COM4 (default COM2; COM<n> is the device named by DORVIK_COM<n>, else "
        "/dev/ttyS<n-1>) or a device path such as /dev/ttyUSB0.",
        "list COM1..COM4 with their devices, and the serial devices found",
        "give COM1 to COM4, or a device path such as /dev/ttyUSB0",
        "terminal",
        "",
    };
    return texts;
}

const TOsTexts& WindowsTexts() {
    static const TOsTexts texts{
        false,
        "COM1..COM4 (default COM2): the converter's COM port, which the Device Manager shows "
        "under \"Ports (COM & LPT)\".",
        "list the COM ports Windows has, with their devices, and which of\n"
        "                       COM1..COM4 is there",
        "give COM1 to COM4; the Device Manager shows the converter's port under \"Ports (COM & "
        "LPT)\", where its \"Advanced\" port settings give it one of those numbers",
        "console",
        " If the converter is on another COM port, name it with --port (`dorvikctl ports` lists "
        "the COM ports Windows has).",
    };
    return texts;
}

const TOsTexts& OsTexts() {
#ifdef _WIN32
    return WindowsTexts();
#else
    return PosixTexts();
#endif
}

} // namespace dorvikctl
