#pragma once
// The COM port over Qt SerialPort.
#include "platform/ComPort.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Opens the device at path; nullptr when it cannot be opened.
std::unique_ptr<ComPort> OpenSerialComPort(const std::string& path);

// Bytes the driver still holds in its input queue for the native handle;
// -1 when it cannot tell. Never waits.
int DriverInputQueue(std::intptr_t nativeHandle);

} // namespace platform
