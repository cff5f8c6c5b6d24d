#pragma once
// The application object as the system sees it: the executable's path and the
// main form's window handle. Event dispatch lives in EventWait.h.
#include <cstdint>
#include <string>

class QWidget;

namespace platform {

// Full path of the running executable, in the file system's own bytes and
// with the system's own separators (backslashes on Windows).
std::string ExeName();

// The main form, once the program has registered it (during its own creation
// it is not registered yet). nullptr before.
void SetMainForm(QWidget* form);
QWidget* MainForm();

// Native window id of the main form, created if need be; 0 while no main form
// is registered.
std::uintptr_t MainFormHandle();

} // namespace platform
