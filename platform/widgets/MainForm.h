#pragma once
// The application object's main form and its window handle, which the trace
// records carry.
#include <cstdint>

class QWidget;

namespace platform {

// The main form, once the program has registered it (during its own creation
// it is not registered yet). nullptr before.
void SetMainForm(QWidget* form);
QWidget* MainForm();

// Native window id of the main form, created if need be; 0 while no main form
// is registered.
std::uintptr_t MainFormHandle();

} // namespace platform
