#pragma once
// A capture of a bus session: every byte written to and read from the port, in
// the text of CaptureFormat.h, which gemsim --replay plays back. The file is
// appended to, one line per write call, so a crash or an unplugged converter
// keeps everything up to it; a second session in the same file begins with its
// own header. A capture that cannot be written says so once and stops; the
// port goes on as if there were none.
#include "platform/serial/ComPort.h"

#include <QFile>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class PortCapture {
public:
    // Why the capture stopped; called once, at the first failure.
    using FailureReport = std::function<void(const std::string& why)>;

    // Opens FileName for appending (created when missing). A file that cannot
    // be opened is reported at once through Report.
    PortCapture(std::string FileName, FailureReport Report);
    PortCapture(const PortCapture&) = delete;
    PortCapture& operator=(const PortCapture&) = delete;

    const std::string& FileName() const { return fileName_; }
    // False once the capture has stopped.
    bool Writing() const { return file_.isOpen(); }

    // A port opened with its line settings: the header at the first one,
    // "# port <name> <device> <baud> 8N1" at every one.
    void PortOpened(const std::string& Name, const std::string& Device, int BaudRate);
    // Seconds since the start.
    double Elapsed() const;
    // Bytes the tool wrote (captureformat::Written) or read (captureformat::Read), At seconds since the start.
    void Bytes(char Direction, const std::uint8_t* Data, int Count, double At);
    // A line of its own after "# ".
    void Note(const std::string& Text);

private:
    void WriteLine(const std::string& Line);

    std::string fileName_;
    FailureReport report_;
    QFile file_;
    bool started_ = false;
    std::chrono::steady_clock::time_point start_;
};

// The port Port, recording into Capture; Name and Device as the header names
// them. Null when Port is null.
std::unique_ptr<ComPort> CaptureComPort(std::unique_ptr<ComPort> Port,
                                        std::shared_ptr<PortCapture> Capture,
                                        const std::string& Name, const std::string& Device);

// Opens through Open and records every port it opens, named "COM<n>" with the
// device ComDevicePath gives it.
ComPortOpener CapturingOpener(ComPortOpener Open, std::shared_ptr<PortCapture> Capture);

} // namespace platform
