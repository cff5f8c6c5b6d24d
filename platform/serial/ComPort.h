#pragma once
// A COM port device: what the bus link needs of the serial port. The real one
// runs over Qt SerialPort on POSIX systems and over the serial calls of
// kernel32 on Windows (SerialComPort.h); the link opens its ports through the
// opener it is given, so tests hand it another device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class ComPort {
public:
    virtual ~ComPort() = default;
    // 8 data bits, no parity, 1 stop bit, no flow control, DTR and RTS off, at
    // the given speed. False when the device refused any of them; the port
    // stays open either way.
    virtual bool ApplyLineSettings(int baudRate) = 0;
    // Synchronous write; the number of bytes that went out.
    virtual int Write(const std::uint8_t* data, int count) = 0;
    // Bytes that a Read could take right now, without waiting.
    virtual int BytesWaiting() = 0;
    // Takes up to maxCount of the waiting bytes without waiting; the number taken.
    virtual int Read(std::uint8_t* into, int maxCount) = 0;
    // True once the device has gone away since it was opened (a converter
    // pulled out, a read error, a hang-up, the device node removed): from then
    // on the port writes nothing and reads only the bytes it had taken in
    // before, and only opening the name again reaches a device that came back.
    // Asks the driver when nothing has shown the failure yet. Every port says
    // so the same way, whatever its OS.
    virtual bool Failed() = 0;
    // Calls Readable from the event loop whenever bytes have come in or the
    // device has gone away, for as long as the port is open. False when this
    // port cannot tell: whoever waits on it then looks for itself, often.
    virtual bool NotifyReadable(std::function<void()> Readable) {
        (void)Readable;
        return false;
    }
};

// The device behind a port name: on Linux "COM<n>" is the device named by the
// environment variable DORVIK_COM<n> when set and not empty, else
// /dev/ttyS<n-1>; other names are used as they stand. On Windows the name is
// used as it stands.
std::string ComDevicePath(const std::string& name);

// Opens "COM<n>" (read and write, not shared); nullptr when it cannot be opened.
std::unique_ptr<ComPort> OpenComPort(const std::string& name);

// How the link opens a port by its name: OpenComPort, or a test's device.
using ComPortOpener = std::function<std::unique_ptr<ComPort>(const std::string& name)>;

} // namespace platform
