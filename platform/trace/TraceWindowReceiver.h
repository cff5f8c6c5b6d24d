#pragma once
// The viewer's half of the Windows transport (see TraceWindow.h): a top-level
// window of class "TTraceForm", never shown, that takes the records senders
// pass with SendMessageA(WM_COPYDATA). It lives on the thread that creates it,
// and records arrive while that thread dispatches messages (the Qt event loop).
// WM_CLOSE sent to it ends that thread's message loop (WM_QUIT).
#ifdef _WIN32
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class TraceWindowReceiver {
public:
    // wParam, dwData and the record's cbData bytes, valid during the call only.
    using Handler = std::function<void(std::uint64_t wParam, std::uint64_t dwData,
                                       const std::uint8_t* data, std::uint32_t size)>;
    enum class CreateResult { Ok, AnotherViewerLive, Failed };

    TraceWindowReceiver() = default;
    ~TraceWindowReceiver();
    TraceWindowReceiver(const TraceWindowReceiver&) = delete;
    TraceWindowReceiver& operator=(const TraceWindowReceiver&) = delete;

    // Creates the window; a sender finds only one, so a second viewer is
    // refused while another one's window exists. error says why on failure.
    CreateResult Create(Handler handler, std::string* error = nullptr);
    bool IsCreated() const { return window_ != 0; }
    // The window's handle, for tests.
    std::intptr_t Window() const { return window_; }

private:
    std::intptr_t window_ = 0;
    Handler handler_;
};

} // namespace platform
#endif
