// The COM port's one OS call, on POSIX systems: the driver's input queue of an open port.
#include "platform/serial/SerialComPort.h"

#include <sys/ioctl.h>

namespace platform {

int DriverInputQueue(std::intptr_t nativeHandle) {
    int waiting = 0;
    if (nativeHandle < 0 || ioctl(static_cast<int>(nativeHandle), FIONREAD, &waiting) != 0)
        return -1;
    return waiting;
}

} // namespace platform
