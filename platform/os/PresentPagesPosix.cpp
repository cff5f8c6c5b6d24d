/*
 * Populates whole pages for writing with one madvise call on Linux, and otherwise does nothing.
 */
#include "platform/os/PresentPages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace platform {

void MakePagesPresent(const void* From, std::size_t Bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t PageBytes = 4096;
    // The start rounds up and the end down: 10000 bytes from address 5000 give 8192 to 12288.
    const auto begin = (reinterpret_cast<std::uintptr_t>(From) + PageBytes - 1) & ~(PageBytes - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(From) + Bytes) & ~(PageBytes - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)From;
    (void)Bytes;
#endif
}

} // namespace platform
