#pragma once
// The texts of dorvikctl that name ports, devices and the terminal, one set
// per OS: Linux speaks of /dev and DORVIK_COM<n>, Windows of COM ports, the
// Device Manager and the console. Both sets are built everywhere, so the tests
// of either system read both.
#include <string>

namespace dorvikctl {

struct TOsTexts {
    bool devicePaths;          // --port takes a device path ("/dev/ttyUSB0") besides COM1..COM4
    const char* portOption;    // the help of --port
    const char* portsCommand;  // the help of `ports`, after its name
    const char* unknownPort;   // after "unknown port \"X\": "
    const char* terminal;      // what the question is answered on: "terminal", "console"
    const char* otherPortHint; // how to name another port (Windows; Linux builds its own)
};

const TOsTexts& PosixTexts();
const TOsTexts& WindowsTexts();
// The set of the system this program was built for.
const TOsTexts& OsTexts();

} // namespace dorvikctl
