#pragma once
// What the window and dorvikctl say when the converter's device went away
// during an exchange (the link result lrDisconnected or lrDisconnectedAfterSend).
#include <string>

// "the converter on COM2 (/dev/ttyUSB0) was disconnected while writing the
// flags", and for a write what became of it: sent before the device went, it
// may have reached the module; not sent, the module keeps its flags.
std::string DisconnectedText(const std::string& PortText, const std::string& Doing, int Res,
                             bool Writing);
