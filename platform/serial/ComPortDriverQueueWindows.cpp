// The COM port's one OS call, on Windows: the driver's input queue of an open port.
#include "platform/serial/SerialComPort.h"

#include <windows.h>

namespace platform {

int DriverInputQueue(std::intptr_t nativeHandle) {
    COMSTAT status{};
    DWORD errors = 0;
    if (!ClearCommError(reinterpret_cast<HANDLE>(nativeHandle), &errors, &status))
        return -1;
    return static_cast<int>(status.cbInQue);
}

} // namespace platform
