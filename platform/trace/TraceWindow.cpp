#include "platform/trace/TraceWindow.h"

#include <atomic>
#include <utility>

// GetSystemTime and the transport: one file per OS (TraceWindowPosix.cpp,
// TraceWindowWindows.cpp).

namespace platform {

namespace {
std::atomic<long long> timeoutMs{DefaultTraceWindowTimeout.count()};
}

std::chrono::milliseconds TraceWindowTimeout() {
    return std::chrono::milliseconds(timeoutMs.load());
}

void SetTraceWindowTimeout(std::chrono::milliseconds timeout) {
    timeoutMs.store(timeout.count());
}

TraceWindow::TraceWindow(TraceWindow&& other) noexcept
    : handle_(std::exchange(other.handle_, invalid)), viewer_(other.viewer_),
      deadline_(other.deadline_) {}

TraceWindow& TraceWindow::operator=(TraceWindow&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, invalid);
        viewer_ = other.viewer_;
        deadline_ = other.deadline_;
    }
    return *this;
}

TraceWindow::~TraceWindow() {
    close();
}

} // namespace platform
