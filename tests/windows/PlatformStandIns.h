#pragma once
// The platform parts that are built on Qt (the application object and the
// message box) cannot be built for Windows here: the program stands in for
// them with what the trace facility needs of them.
#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

// What platform::MainFormHandle() answers: the main form's window handle,
// 0 while none is registered.
void SetMainFormHandle(std::uintptr_t handle);

// Texts that platform::SystemDialogs() was given, in order.
std::vector<std::string>& ShownMessages();

} // namespace wintest
