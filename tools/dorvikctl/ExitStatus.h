#pragma once
// What dorvikctl's exit status tells a script.
namespace dorvikctl {

enum TExitStatus : int {
    ExitDone = 0,
    ExitWrongUse = 1,     // message and usage on stderr
    ExitNoPort = 2,       // the port cannot be opened
    ExitNoConverter = 3,  // a request never came back from the bus
    ExitNoModule = 4,     // no module answered, or it answered another service
    ExitNotHeld = 5,      // the module does not hold what was written
    ExitDisconnected = 6, // the converter's device went away during an exchange
};

} // namespace dorvikctl
