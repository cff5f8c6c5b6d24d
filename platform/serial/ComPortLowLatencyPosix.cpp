// The driver's serial flags on Linux: TIOCGSERIAL / TIOCSSERIAL. Elsewhere
// (and on a device without them, such as a pseudo-terminal) there are none.
#include "platform/serial/ComPortLowLatency.h"

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace platform {

namespace {

class IoctlSerialFlags final : public SerialDriverFlags {
public:
#ifdef __linux__
    static_assert(LowLatencyFlag == ASYNC_LOW_LATENCY);

    std::optional<int> Get(std::intptr_t handle) override {
        serial_struct settings{};
        if (handle < 0 || ioctl(static_cast<int>(handle), TIOCGSERIAL, &settings) != 0)
            return std::nullopt;
        return settings.flags;
    }
    // The driver's other settings are written back as it gave them.
    bool Set(std::intptr_t handle, int flags) override {
        serial_struct settings{};
        if (handle < 0 || ioctl(static_cast<int>(handle), TIOCGSERIAL, &settings) != 0)
            return false;
        settings.flags = flags;
        return ioctl(static_cast<int>(handle), TIOCSSERIAL, &settings) == 0;
    }
#else
    std::optional<int> Get(std::intptr_t) override {
        return std::nullopt;
    }
    bool Set(std::intptr_t, int) override {
        return false;
    }
#endif
};

} // namespace

SerialDriverFlags& SystemSerialDriverFlags() {
    static IoctlSerialFlags flags;
    return flags;
}

} // namespace platform
