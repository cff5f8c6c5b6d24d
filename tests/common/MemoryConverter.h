#pragma once
// An in-memory serial bus converter: every port its Opener() opens talks to
// it. It records what is written, echoes it when asked to, and hands back
// whatever the test feeds in, in bytes.
#include "platform/serial/ComPort.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

class MemoryConverter {
public:
    using Bytes = std::vector<std::uint8_t>;
    // Called after every write with the bytes that went out (after the echo).
    using Responder = std::function<void(MemoryConverter&, const Bytes& written)>;

    MemoryConverter() = default;
    MemoryConverter(const MemoryConverter&) = delete;
    MemoryConverter& operator=(const MemoryConverter&) = delete;

    // --- what the test sets up
    void SetEcho(bool on) { echo_ = on; }
    void SetResponder(Responder r) { responder_ = std::move(r); }
    void FailOpen(const std::string& name) { failingNames_.insert(name); }
    void SetLineSettingsFail(bool fail) { lineSettingsFail_ = fail; }
    // A write takes at most this many bytes (-1: all).
    void SetWriteLimit(int limit) { writeLimit_ = limit; }
    // The converter is pulled out: the ports opened so far fail for good, its
    // pending bytes are lost (unless KeepTaken: the port had taken them in
    // already, and still hands them out), and opening fails until it is
    // plugged back.
    void Unplug(bool KeepTaken = false);
    bool KeepsTaken() const { return keepTaken_; }
    void PlugBack() {
        unplugged_ = false;
        keepTaken_ = false;
    }
    // Bytes handed to the link by its next reads.
    void Feed(const Bytes& bytes) { input_.insert(input_.end(), bytes.begin(), bytes.end()); }

    // --- what the test checks
    const std::vector<Bytes>& Writes() const { return writes_; }
    void ClearWrites() { writes_.clear(); }
    int Pending() const { return static_cast<int>(input_.size()); }
    const std::vector<std::string>& Opens() const { return opens_; }
    int OpenCount() const { return openPorts_; }
    int LastBaudRate() const { return lastBaud_; }

    // What the link is given to open its ports with.
    platform::ComPortOpener Opener() {
        return [this](const std::string& name) { return Open(name); };
    }

    // --- called by the ports
    std::unique_ptr<platform::ComPort> Open(const std::string& name);
    void PortClosed() { --openPorts_; }
    // How often it was pulled out: a port opened before the last time has failed.
    int Unplugs() const { return unplugs_; }
    bool LineSettings(int baud);
    int Write(const std::uint8_t* data, int count);
    int Read(std::uint8_t* into, int maxCount);

private:
    bool echo_ = true;
    Responder responder_;
    std::set<std::string> failingNames_;
    bool lineSettingsFail_ = false;
    int writeLimit_ = -1;
    std::deque<std::uint8_t> input_;
    std::vector<Bytes> writes_;
    std::vector<std::string> opens_;
    int openPorts_ = 0;
    bool unplugged_ = false;
    bool keepTaken_ = false;
    int unplugs_ = 0;
    int lastBaud_ = 0;
};
