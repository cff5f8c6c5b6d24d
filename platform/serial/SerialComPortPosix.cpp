#include "platform/serial/SerialComPort.h"

#include "platform/os/AnsiText.h"
#include "platform/serial/ComPortLock.h"
#include "platform/serial/ComPortLowLatency.h"

#include <QSerialPort>

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// Longest a synchronous write may take: a frame needs about 12 ms at 10400 baud.
constexpr int WriteTimeoutMs = 1000;

// Errors of a device that is no longer there (a hung-up terminal, a removed adapter).
bool DeviceGone(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::DeviceNotFoundError ||
           error == QSerialPort::ReadError || error == QSerialPort::WriteError;
}

class SerialComPort final : public ComPort {
public:
    explicit SerialComPort(const std::string& path) : path_(path), lock_(path) {
        port_.setPortName(FromFileName(path));
        // Qt reports such errors from its own reads too, between our calls.
        QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                         [this](QSerialPort::SerialPortError error) {
                             if (port_.isOpen() && DeviceGone(error))
                                 failed_ = true;
                         });
    }
    ~SerialComPort() override {
        lowLatency_.reset(); // the driver's own setting back before the port closes
        port_.close();
    }

    // Held by the device itself (ComPortLock.h): another open of it, under any
    // name and by root too, is refused.
    bool Open() {
        if (!lock_.Held())
            return false;
        bool open = port_.open(QIODevice::ReadWrite);
        if (!open) {
            const ComDeviceAlias alias(path_);
            if (alias.Name().empty())
                return false;
            port_.setPortName(FromFileName(alias.Name()));
            open = port_.open(QIODevice::ReadWrite);
        }
        if (open)
            lowLatency_.emplace(SystemSerialDriverFlags(), NativeHandleValue(port_.handle()));
        return open;
    }

    bool ApplyLineSettings(int baudRate) override {
        bool ok = port_.setBaudRate(baudRate);
        ok = port_.setDataBits(QSerialPort::Data8) && ok;
        ok = port_.setParity(QSerialPort::NoParity) && ok;
        ok = port_.setStopBits(QSerialPort::OneStop) && ok;
        ok = port_.setFlowControl(QSerialPort::NoFlowControl) && ok;
        // Some devices (a pseudo-terminal) have no modem lines; that is no failure of the port.
        port_.setDataTerminalReady(false);
        port_.setRequestToSend(false);
        port_.clearError();
        return ok;
    }

    int Write(const std::uint8_t* data, int count) override {
        if (count <= 0 || failed_)
            return 0;
        const qint64 queued = port_.write(reinterpret_cast<const char*>(data), count);
        if (queued <= 0) {
            port_.clearError();
            return 0;
        }
        while (port_.bytesToWrite() > 0) {
            if (!port_.waitForBytesWritten(WriteTimeoutMs))
                break;
        }
        // What did not go out within the time-out is dropped: left queued it
        // would reach the bus later, out of turn, after the write was reported short.
        const qint64 unsent = port_.bytesToWrite();
        if (unsent > 0)
            port_.clear(QSerialPort::Output);
        port_.clearError();
        return static_cast<int>(std::max<qint64>(0, queued - unsent));
    }

    int BytesWaiting() override {
        // Bytes taken in before a failure (an echo, a reply) stay readable.
        const qint64 buffered = port_.bytesAvailable();
        if (failed_)
            return static_cast<int>(buffered);
        const int driver = DriverInputQueue(NativeHandleValue(port_.handle()));
        if (driver < 0) { // the driver no longer knows the device
            failed_ = true;
            return static_cast<int>(buffered);
        }
        return static_cast<int>(buffered) + driver;
    }

    int Read(std::uint8_t* into, int maxCount) override {
        if (maxCount <= 0)
            return 0;
        // Qt moves the driver's bytes into its buffer only on an event-loop pass;
        // a zero time-out pass does that now without waiting.
        if (!failed_ && port_.bytesAvailable() < maxCount &&
            DriverInputQueue(NativeHandleValue(port_.handle())) > 0) {
            port_.waitForReadyRead(0);
        }
        const qint64 n = port_.read(reinterpret_cast<char*>(into), maxCount);
        port_.clearError();
        return static_cast<int>(std::max<qint64>(0, n));
    }

    bool Failed() override {
        if (!failed_)
            BytesWaiting();
        return failed_;
    }

    // Qt's own notifier on the descriptor moves arriving bytes into its
    // buffer and tells; a device gone shows as an error from that read.
    bool NotifyReadable(std::function<void()> Readable) override {
        QObject::connect(&port_, &QSerialPort::readyRead, &port_, Readable);
        QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                         [this, Readable](QSerialPort::SerialPortError error) {
                             if (port_.isOpen() && DeviceGone(error))
                                 Readable();
                         });
        return true;
    }

private:
    std::string path_;
    ComDeviceLock lock_;
    QSerialPort port_;
    std::optional<LowLatency> lowLatency_;
    bool failed_ = false;
};

} // namespace

std::unique_ptr<ComPort> OpenSerialComPort(const std::string& path) {
    auto port = std::make_unique<SerialComPort>(path);
    if (!port->Open())
        return nullptr;
    return port;
}

} // namespace platform
