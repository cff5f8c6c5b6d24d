#pragma once
// Dispatch of pending events, and the blocking wait of the bus link.
#include <functional>

namespace platform {

// Dispatches every pending event, then returns.
void ProcessMessages();

// Dispatches events until done() holds or the clock (Clock.h) has passed
// deadline, a day count. While nothing is pending it blocks in the event loop
// (no spinning), with a wake-up at the deadline. Under a ManualClock it runs
// the clock's idle step instead of blocking. Returns done().
bool WaitUntil(const std::function<bool()>& done, double deadline);

} // namespace platform
