#pragma once
// Dispatch of pending events, and the blocking wait of the bus link.
#include <functional>

namespace platform {

class Clock;

// Dispatches every pending event, then returns.
void ProcessMessages();

// Dispatches events until done() holds or clock has passed deadline, a day
// count. While nothing is pending it lets the clock idle (the real clock
// blocks in the event loop, with a wake-up at the deadline). Returns done().
bool WaitUntil(const std::function<bool()>& done, double deadline, Clock& clock);

} // namespace platform
