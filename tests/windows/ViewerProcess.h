#pragma once
// A stand-in trace viewer in a process of its own: the test program started
// again with "--viewer", showing a hidden top-level window of class
// "TTraceForm" that appends every WM_COPYDATA it handles to a file before it
// answers.
#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

struct ViewerRecord {
    std::uint64_t wParam = 0;
    std::uint64_t dwData = 0;
    std::uint32_t cbData = 0;
    std::vector<std::uint8_t> bytes;
};

class ViewerProcess {
public:
    // Starts the viewer and waits until its window exists; Ready() says whether it came up.
    ViewerProcess();
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    bool Ready() const { return ready_; }
    // Every record the viewer has handled so far, in order.
    std::vector<ViewerRecord> Records() const;
    // Closes the window and waits for the process to end; true when it ended.
    bool Close();

private:
    std::string recordsFile_;
    void* process_ = nullptr;
    bool ready_ = false;
};

// The viewer's side: runs the window until it is closed. Returns the exit code.
int RunViewer(const std::string& recordsFile, const std::string& readyEvent);

} // namespace wintest
