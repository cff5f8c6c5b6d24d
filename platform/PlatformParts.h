#pragma once
// The platform parts that the bus link and the main window use, passed in:
// the real ones by default, a test's doubles in tests. Not owned: each part
// outlives whatever it is given to.
#include "platform/os/Application.h"
#include "platform/os/Clock.h"
#include "platform/serial/ComPort.h"
#include "platform/widgets/Dialogs.h"

namespace platform {

struct TPlatformParts {
    ComPortOpener openPort = OpenComPort;
    Clock* clock = &SystemClock();
    Dialogs* dialogs = &SystemDialogs();
    // The executable's path, by which the tool's files (gem.dat, the history)
    // are placed; tests give one in a folder of their own.
    std::string exeName = ExeName();
};

} // namespace platform
