// The driver's input queue of an open serial port: the one OS call of the COM port.
#include "platform/ComPortSerial.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/ioctl.h>
#endif

namespace platform {

int DriverInputQueue(std::intptr_t nativeHandle) {
#ifdef _WIN32
    COMSTAT status{};
    DWORD errors = 0;
    if (!ClearCommError(reinterpret_cast<HANDLE>(nativeHandle), &errors, &status))
        return -1;
    return static_cast<int>(status.cbInQue);
#else
    int waiting = 0;
    if (nativeHandle < 0 || ioctl(static_cast<int>(nativeHandle), FIONREAD, &waiting) != 0)
        return -1;
    return waiting;
#endif
}

} // namespace platform
