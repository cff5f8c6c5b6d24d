#include "platform/trace/TraceWindowReceiver.h"

#include "platform/trace/TraceWindow.h"

#include <windows.h>

namespace platform {

namespace {

LRESULT CALLBACK receiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        auto* handler = reinterpret_cast<TraceWindowReceiver::Handler*>(
            GetWindowLongPtrA(window, GWLP_USERDATA));
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (handler && cds) {
            (*handler)(static_cast<std::uint64_t>(wParam), static_cast<std::uint64_t>(cds->dwData),
                       static_cast<const std::uint8_t*>(cds->lpData), cds->cbData);
        }
        return TRUE;
    }
    // Closing the viewer's window (another program asking it to end) ends the
    // viewer's message loop, as closing its visible window does.
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string lastErrorText(const char* what) {
    return std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
}

} // namespace

TraceWindowReceiver::CreateResult TraceWindowReceiver::Create(Handler handler, std::string* error) {
    if (FindWindowA(TraceWindowClass, nullptr)) {
        if (error)
            *error = "Another trace viewer is already running; records go to the first one.";
        return CreateResult::AnotherViewerLive;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = receiverProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = TraceWindowClass;
    if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        if (error)
            *error = lastErrorText("Registering the window class");
        return CreateResult::Failed;
    }
    // Top-level (not a message-only window), so FindWindowA finds it; never shown.
    HWND window = CreateWindowExA(0, TraceWindowClass, "Trace viewer", WS_OVERLAPPED, 0, 0, 0, 0,
                                  nullptr, nullptr, instance, nullptr);
    if (!window) {
        if (error)
            *error = lastErrorText("Creating the receiving window");
        return CreateResult::Failed;
    }
    handler_ = std::move(handler);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handler_));
    window_ = reinterpret_cast<std::intptr_t>(window);
    return CreateResult::Ok;
}

TraceWindowReceiver::~TraceWindowReceiver() {
    if (window_)
        DestroyWindow(reinterpret_cast<HWND>(window_));
}

} // namespace platform
