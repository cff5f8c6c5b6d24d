#include "platform/os/PresentPages.h"

namespace platform {

// Windows makes committed pages present on their first touch only.
void MakePagesPresent(const void*, std::size_t) {}

} // namespace platform
