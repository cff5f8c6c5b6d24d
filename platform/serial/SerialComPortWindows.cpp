// The COM port on Windows, through the serial calls of kernel32 themselves:
// CreateFileA, GetCommState/SetCommState, ClearCommError, ReadFile, WriteFile
// and CloseHandle. Bytes are taken by asking the driver how many wait
// (ClearCommError) and reading exactly those, never by waiting for a
// communication event, which some serial drivers (wine's on a
// pseudo-terminal) never report.
#include "platform/serial/ComPort.h"
#include "platform/serial/SerialComPort.h"

#include <windows.h>

namespace platform {

namespace {

// Longest a synchronous write may take: a frame needs about 12 ms at 10400
// baud. A converter that stops taking bytes must not freeze the window.
constexpr DWORD WriteTimeoutMs = 1000;

class Win32ComPort final : public ComPort {
public:
    explicit Win32ComPort(HANDLE handle) : handle_(handle) {
        // Reads return at once with what is queued; writes give up after the
        // bound above. The driver's other settings stay as they are.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs;
        SetCommTimeouts(handle_, &timeouts);
    }
    ~Win32ComPort() override { CloseHandle(handle_); }

    bool ApplyLineSettings(int baudRate) override {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(handle_, &dcb))
            return false;
        dcb.BaudRate = static_cast<DWORD>(baudRate);
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        // The whole flag word cleared except fBinary, which Windows requires:
        // no parity check, no flow control either way, DTR and RTS off, no
        // error character, null bytes kept, no abort on error.
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fTXContinueOnXoff = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        dcb.fAbortOnError = FALSE;
        dcb.fBinary = TRUE;
        return SetCommState(handle_, &dcb) != FALSE;
    }

    int Write(const std::uint8_t* data, int count) override {
        if (count <= 0 || failed_)
            return 0;
        DWORD written = 0;
        if (!WriteFile(handle_, data, static_cast<DWORD>(count), &written, nullptr))
            noteFailure();
        return static_cast<int>(written);
    }

    int BytesWaiting() override {
        if (failed_)
            return 0;
        const int queued = DriverInputQueue(NativeHandleValue(handle_));
        if (queued < 0) { // the driver no longer knows the device
            failed_ = true;
            return 0;
        }
        return queued;
    }

    int Read(std::uint8_t* into, int maxCount) override {
        if (maxCount <= 0 || failed_)
            return 0;
        DWORD read = 0;
        if (!ReadFile(handle_, into, static_cast<DWORD>(maxCount), &read, nullptr))
            noteFailure();
        return static_cast<int>(read);
    }

    bool Failed() override {
        if (!failed_)
            BytesWaiting();
        return failed_;
    }

private:
    // A call that failed because the device went away (an adapter pulled out).
    void noteFailure() {
        const DWORD error = GetLastError();
        if (error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_REMOVED ||
            error == ERROR_GEN_FAILURE || error == ERROR_INVALID_HANDLE ||
            error == ERROR_OPERATION_ABORTED || error == ERROR_ACCESS_DENIED)
            failed_ = true;
        DWORD errors = 0;
        ClearCommError(handle_, &errors, nullptr); // a line error must not block the next call
    }

    HANDLE handle_;
    bool failed_ = false;
};

} // namespace

// Read and write, not shared, no security attributes, existing devices only,
// no overlapped I/O.
std::unique_ptr<ComPort> OpenSerialComPort(const std::string& path) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<Win32ComPort>(handle);
}

} // namespace platform
