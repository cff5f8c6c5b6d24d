// The transport of trace records on Windows: the viewer's window, WM_COPYDATA.
#include "platform/trace/TraceWindow.h"

#include <windows.h>

#include <cstring>

namespace platform {

void GetSystemTime(TSystemTime* out) {
    SYSTEMTIME st;
    ::GetSystemTime(&st);
    std::memcpy(out, &st, sizeof st);
}

TraceWindow TraceWindow::Find(const TraceWindowParts&) {
    HWND wnd = ::FindWindowA(TraceWindowClass, nullptr);
    return wnd ? TraceWindow(reinterpret_cast<std::intptr_t>(wnd)) : TraceWindow();
}

void TraceWindow::SendCopyData(std::uintptr_t wParam, const void* data, std::uint32_t size) {
    if (!IsValid())
        return;
    COPYDATASTRUCT cds;
    cds.dwData = 0;
    cds.cbData = size;
    cds.lpData = const_cast<void*>(data);
    ::SendMessageA(reinterpret_cast<HWND>(handle_), WM_COPYDATA, static_cast<WPARAM>(wParam),
                   reinterpret_cast<LPARAM>(&cds));
}

void TraceWindow::close() {
    handle_ = invalid;
} // a window handle is not owned

} // namespace platform
