/*
 * Records a port's traffic by wrapping the port: the opener from CapturingOpener passes what it
 * opened to CaptureComPort, whose wrapper forwards calls to the device and hands bytes and notes
 * to a shared PortCapture. Nothing reaches the file until ApplyLineSettings calls PortOpened,
 * which starts the clock and writes the header; bytes and notes from before that are dropped.
 * Ports sharing one capture share its file and its clock. The open state of the file doubles as
 * the stop switch, since a failed write closes it.
 */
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
        : port_(std::move(Port)), capture_(std::move(Capture)) {}
    // Noted before the device is released, as members are destroyed only after this body.
    ~CapturedComPort() override { capture_->Note("closed"); }

    bool ApplyLineSettings(int baudRate) override {
        const bool ok = port_->ApplyLineSettings(baudRate);
        // Called even when settings were refused, because without it a first session would never
        // start and its bytes would be lost.
        capture_->PortOpened(name_, device_, baudRate);
        if (!ok)
            capture_->Note("the device refused some of the line settings");
        return ok;
    }

    int Write(const std::uint8_t* data, int count) override {
        // Timed before the write: a synchronous write lasts as long as its bytes take on the line.
        const double at = capture_->Elapsed();
        const int written = port_->Write(data, count);
        if (written > 0)
            capture_->Bytes(captureformat::Written, data, written, at);
        // If 3 of 5 bytes go out, the data line holds those 3 and this note follows; a negative
        // result counts as 0.
        if (written < count)
            capture_->Note("write took " + std::to_string(written < 0 ? 0 : written) + " of " +
                           std::to_string(count) + " bytes");
        return written;
    }

    int BytesWaiting() override { return port_->BytesWaiting(); }

    int Read(std::uint8_t* into, int maxCount) override {
        const int read = port_->Read(into, maxCount);
        // Stamped when the bytes are taken, not when they arrived; empty reads leave no line, so
        // polling does not fill the file.
        if (read > 0)
            capture_->Bytes(captureformat::Read, into, read, capture_->Elapsed());
        return read;
    }

    bool Failed() override {
        const bool failed = port_->Failed();
        // Callers may ask repeatedly, so the flag keeps this to one note per port.
        if (failed && !failedNoted_) {
            failedNoted_ = true;
            capture_->Note("the device went away");
        }
        return failed;
    }

    bool NotifyReadable(std::function<void()> Readable) override {
        return port_->NotifyReadable(std::move(Readable));
    }

    std::string name_;
    std::string device_;

private:
    std::unique_ptr<ComPort> port_;
    std::shared_ptr<PortCapture> capture_;
    bool failedNoted_ = false;
};

} // namespace

PortCapture::PortCapture(std::string FileName, FailureReport Report)
    : fileName_(std::move(FileName)), report_(std::move(Report)) {
    file_.setFileName(FromFileName(fileName_));
    // Unbuffered: every line goes to the system in one write when it is made.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (report_)
            report_(file_.errorString().toStdString());
    }
}

// Meaningful only after PortOpened has set start_.
double PortCapture::Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void PortCapture::WriteLine(const std::string& Line) {
    if (!file_.isOpen())
        return;
    const qint64 written = file_.write(Line.data(), static_cast<qint64>(Line.size()));
    if (written == static_cast<qint64>(Line.size()))
        return;
    // The reason is fetched before close(), which resets the error string. Closing before
    // reporting means Writing() is already false inside the callback, and later lines return
    // early, so the report is not repeated.
    const std::string why = written < 0 ? file_.errorString().toStdString() : "disk full";
    file_.close();
    if (report_)
        report_(why);
}

void PortCapture::PortOpened(const std::string& Name, const std::string& Device, int BaudRate) {
    const std::string port =
        captureformat::NoteLine("port " + Name + " " + Device + " " + std::to_string(BaudRate) + " 8N1");
    if (started_) {
        WriteLine(port);
        return;
    }
    // Never reset: a port reopened on the same capture adds only its "port" line, and the seconds
    // run on from the first opening.
    started_ = true;
    start_ = std::chrono::steady_clock::now();
    WriteLine(captureformat::HeaderText() + "\n" + port +
              captureformat::NoteLine("started " + StartedText(QDateTime::currentDateTime())));
}

void PortCapture::Bytes(char Direction, const std::uint8_t* Data, int Count, double At) {
    // The file check spares building hex text that WriteLine would discard.
    if (!started_ || !file_.isOpen())
        return;
    WriteLine(captureformat::DataLine(At, Direction, Data, static_cast<std::size_t>(Count)));
}

void PortCapture::Note(const std::string& Text) {
    if (started_)
        WriteLine(captureformat::NoteLine(Text));
}

std::unique_ptr<ComPort> CaptureComPort(std::unique_ptr<ComPort> Port,
                                        std::shared_ptr<PortCapture> Capture,
                                        const std::string& Name, const std::string& Device) {
    // A failed open must stay null for the caller, not become a wrapper around nothing.
    if (!Port)
        return nullptr;
    auto captured = std::make_unique<CapturedComPort>(std::move(Port), std::move(Capture));
    captured->name_ = Name;
    captured->device_ = Device;
    return captured;
}

ComPortOpener CapturingOpener(ComPortOpener Open, std::shared_ptr<PortCapture> Capture) {
    // Each port gets its own share of Capture, so the capture outlives the opener while a port is
    // still open.
    return [Open = std::move(Open), Capture = std::move(Capture)](const std::string& Name) {
        return CaptureComPort(Open(Name), Capture, Name, ComDevicePath(Name));
    };
}

} // namespace platform
