/*
 * Passes the viewer handle from one TraceWindow to another, so that a single object is responsible
 * for closing it; the moved-from one becomes invalid.
 */
#include "platform/trace/TraceWindow.h"

#include <utility>

// GetSystemTime and the transport: one file per OS (TraceWindowPosix.cpp,
// TraceWindowWindows.cpp).

namespace platform {

TraceWindow::TraceWindow(TraceWindow&& other) noexcept
    : handle_(std::exchange(other.handle_, invalid)), viewer_(other.viewer_),
      deadline_(other.deadline_), parts_(other.parts_) {}

TraceWindow& TraceWindow::operator=(TraceWindow&& other) noexcept {
    if (this != &other) {
        // The old handle must go before it is overwritten, or nothing could close it.
        close();
        handle_ = std::exchange(other.handle_, invalid);
        viewer_ = other.viewer_;
        deadline_ = other.deadline_;
        parts_ = other.parts_;
    }
    return *this;
}

TraceWindow::~TraceWindow() {
    close();
}

} // namespace platform
