#pragma once
// DORVIK_CAPTURE=FILE: every byte the window's link writes to and reads from
// its port, recorded into FILE (see platform/serial/PortCapture.h).
#include "platform/PlatformParts.h"

#include <string>

// Parts whose ports are recorded into FileName; the parts as given when it is
// empty. A capture that cannot be written is shown once, in a message box of
// the parts' dialogs opened from the event loop (never between two frames of
// an exchange), and the exchange goes on without it.
platform::TPlatformParts WithCapture(platform::TPlatformParts Parts, const std::string& FileName);
