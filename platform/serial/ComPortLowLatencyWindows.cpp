// Windows keeps no such flags: the COM port's time-outs stand as the driver has them.
#include "platform/serial/ComPortLowLatency.h"

namespace platform {

namespace {

class NoSerialFlags final : public SerialDriverFlags {
public:
    std::optional<int> Get(std::intptr_t) override { return std::nullopt; }
    bool Set(std::intptr_t, int) override { return false; }
};

} // namespace

SerialDriverFlags& SystemSerialDriverFlags() {
    static NoSerialFlags flags;
    return flags;
}

} // namespace platform
