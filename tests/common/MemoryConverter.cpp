#include "tests/common/MemoryConverter.h"

#include <algorithm>

namespace {

class MemoryComPort final : public platform::ComPort {
public:
    explicit MemoryComPort(MemoryConverter& converter)
        : converter_(converter), unplugs_(converter.Unplugs()) {}
    ~MemoryComPort() override { converter_.PortClosed(); }

    bool ApplyLineSettings(int baudRate) override { return converter_.LineSettings(baudRate); }
    int Write(const std::uint8_t* data, int count) override {
        return Failed() ? 0 : converter_.Write(data, count);
    }
    int BytesWaiting() override {
        return Failed() && !converter_.KeepsTaken() ? 0 : converter_.Pending();
    }
    int Read(std::uint8_t* into, int maxCount) override {
        return Failed() && !converter_.KeepsTaken() ? 0 : converter_.Read(into, maxCount);
    }
    bool Failed() override { return unplugs_ != converter_.Unplugs(); }

private:
    MemoryConverter& converter_;
    const int unplugs_; // the converter's count when this port was opened
};

} // namespace

std::unique_ptr<platform::ComPort> MemoryConverter::Open(const std::string& name) {
    opens_.push_back(name);
    if (unplugged_ || failingNames_.count(name))
        return nullptr;
    ++openPorts_;
    return std::make_unique<MemoryComPort>(*this);
}

void MemoryConverter::Unplug(bool KeepTaken) {
    unplugged_ = true;
    ++unplugs_;
    keepTaken_ = KeepTaken;
    if (!KeepTaken)
        input_.clear();
}

bool MemoryConverter::LineSettings(int baud) {
    lastBaud_ = baud;
    return !lineSettingsFail_;
}

int MemoryConverter::Write(const std::uint8_t* data, int count) {
    // A negative limit means none; with a limit of 3, a write of 5 bytes takes and records 3.
    const int taken = writeLimit_ < 0 ? count : std::min(count, writeLimit_);
    Bytes written(data, data + taken);
    writes_.push_back(written);
    if (echo_)
        Feed(written);
    if (responder_)
        responder_(*this, written);
    return taken;
}

int MemoryConverter::Read(std::uint8_t* into, int maxCount) {
    const int n = std::min(maxCount, Pending());
    std::copy_n(input_.begin(), n, into);
    input_.erase(input_.begin(), input_.begin() + n);
    return n;
}
