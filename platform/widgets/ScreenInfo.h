#pragma once
// What the components need to know about the screen.

namespace platform {

// Logical pixels per inch of the primary screen in Y (96 when there is no
// screen).
int ScreenPixelsPerInch();

// Whether controls draw in the new look. Set once at start-up; true on every
// platform we build for.
bool NewStyleControls();

} // namespace platform
