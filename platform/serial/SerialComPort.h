#pragma once
// The COM port on a device path, one file per OS: over Qt SerialPort on POSIX
// systems (SerialComPortPosix.cpp), over kernel32 on Windows
// (SerialComPortWindows.cpp).
#include "platform/serial/ComPort.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace platform {

// Opens the device at path; nullptr when it cannot be opened.
std::unique_ptr<ComPort> OpenSerialComPort(const std::string& path);

// A native handle as DriverInputQueue takes it: a file descriptor on POSIX,
// a HANDLE (a pointer) on Windows.
template <typename Handle> std::intptr_t NativeHandleValue(Handle handle) {
    if constexpr (std::is_pointer_v<Handle>)
        return reinterpret_cast<std::intptr_t>(handle);
    else
        return static_cast<std::intptr_t>(handle);
}

// Bytes the driver still holds in its input queue for the native handle;
// -1 when it cannot tell. Never waits.
int DriverInputQueue(std::intptr_t nativeHandle);

} // namespace platform
