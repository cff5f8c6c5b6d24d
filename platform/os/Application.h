#pragma once
// The application object as the system sees it without a window: the
// executable's path. The main form lives in platform/widgets/MainForm.h,
// event dispatch in EventWait.h.
#include <string>

namespace platform {

// Full path of the running executable, in the file system's own bytes and
// with the system's own separators (backslashes on Windows).
std::string ExeName();

} // namespace platform
