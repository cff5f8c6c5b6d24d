#include "platform/serial/PortCapture.h"

#include "platform/serial/CaptureFormat.h"
#include "platform/os/AnsiText.h"
#include "platform/os/LocalTimeText.h"

#include <QDateTime>

#include <cstdio>

namespace platform {

namespace {

// Local time with milliseconds and the offset from UTC in digits:
// "2026-12-16T10:15:02.123+01:00".
std::string StartedText(const QDateTime& When) {
    return platform::LocalTimeText(When, QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The device as it is, each call passed on and its bytes recorded.
class CapturedComPort final : public ComPort {
public:
    CapturedComPort(std::unique_ptr<ComPort> Port, std::shared_ptr<PortCapture> Capture)
        : FPort(std::move(Port)), FCapture(std::move(Capture)) {}
    ~CapturedComPort() override { FCapture->Note("closed"); }

    bool ApplyLineSettings(int baudRate) override {
        const bool ok = FPort->ApplyLineSettings(baudRate);
        FCapture->PortOpened(FName, FDevice, baudRate);
        if (!ok)
            FCapture->Note("the device refused some of the line settings");
        return ok;
    }

    int Write(const std::uint8_t* data, int count) override {
        // Timed before the write: a synchronous write lasts as long as its bytes take on the line.
        const double at = FCapture->Elapsed();
        const int written = FPort->Write(data, count);
        if (written > 0)
            FCapture->Bytes(captureformat::Written, data, written, at);
        if (written < count)
            FCapture->Note("write took " + std::to_string(written < 0 ? 0 : written) + " of " +
                           std::to_string(count) + " bytes");
        return written;
    }

    int BytesWaiting() override { return FPort->BytesWaiting(); }

    int Read(std::uint8_t* into, int maxCount) override {
        const int read = FPort->Read(into, maxCount);
        if (read > 0)
            FCapture->Bytes(captureformat::Read, into, read, FCapture->Elapsed());
        return read;
    }

    bool Failed() override {
        const bool failed = FPort->Failed();
        if (failed && !FFailedNoted) {
            FFailedNoted = true;
            FCapture->Note("the device went away");
        }
        return failed;
    }

    std::string FName;
    std::string FDevice;

private:
    std::unique_ptr<ComPort> FPort;
    std::shared_ptr<PortCapture> FCapture;
    bool FFailedNoted = false;
};

} // namespace

PortCapture::PortCapture(std::string FileName, FailureReport Report)
    : FFileName(std::move(FileName)), FReport(std::move(Report)) {
    FFile.setFileName(FromFileName(FFileName));
    // Unbuffered: every line goes to the system in one write when it is made.
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (FReport)
            FReport(FFile.errorString().toStdString());
    }
}

double PortCapture::Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
}

void PortCapture::WriteLine(const std::string& Line) {
    if (!FFile.isOpen())
        return;
    const qint64 written = FFile.write(Line.data(), static_cast<qint64>(Line.size()));
    if (written == static_cast<qint64>(Line.size()))
        return;
    const std::string why = written < 0 ? FFile.errorString().toStdString() : "disk full";
    FFile.close();
    if (FReport)
        FReport(why);
}

void PortCapture::PortOpened(const std::string& Name, const std::string& Device, int BaudRate) {
    const std::string port =
        captureformat::NoteLine("port " + Name + " " + Device + " " + std::to_string(BaudRate) + " 8N1");
    if (FStarted) {
        WriteLine(port);
        return;
    }
    FStarted = true;
    FStart = std::chrono::steady_clock::now();
    WriteLine(captureformat::HeaderText() + "\n" + port +
              captureformat::NoteLine("started " + StartedText(QDateTime::currentDateTime())));
}

void PortCapture::Bytes(char Direction, const std::uint8_t* Data, int Count, double At) {
    if (!FStarted || !FFile.isOpen())
        return;
    WriteLine(captureformat::DataLine(At, Direction, Data, static_cast<std::size_t>(Count)));
}

void PortCapture::Note(const std::string& Text) {
    if (FStarted)
        WriteLine(captureformat::NoteLine(Text));
}

std::unique_ptr<ComPort> CaptureComPort(std::unique_ptr<ComPort> Port,
                                        std::shared_ptr<PortCapture> Capture,
                                        const std::string& Name, const std::string& Device) {
    if (!Port)
        return nullptr;
    auto captured = std::make_unique<CapturedComPort>(std::move(Port), std::move(Capture));
    captured->FName = Name;
    captured->FDevice = Device;
    return captured;
}

ComPortOpener CapturingOpener(ComPortOpener Open, std::shared_ptr<PortCapture> Capture) {
    return [Open = std::move(Open), Capture = std::move(Capture)](const std::string& Name) {
        return CaptureComPort(Open(Name), Capture, Name, ComDevicePath(Name));
    };
}

} // namespace platform
