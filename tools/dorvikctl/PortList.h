#pragma once
// The serial ports a user can pass to --port.
#include <string>

// COM1..COM4 with the device each maps to and whether it exists, then the
// other serial devices found (USB vendor, product and serial where known).
std::string FormatPortList();
