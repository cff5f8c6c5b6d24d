#include "tests/windows/PlatformStandIns.h"

#include "platform/os/Application.h"
#include "platform/os/UserFolders.h"
#include "platform/widgets/MainForm.h"
#include "platform/widgets/Dialogs.h"

#include <windows.h>

namespace {
std::uintptr_t mainFormHandle = 0;
} // namespace

namespace wintest {

void SetMainFormHandle(std::uintptr_t handle) {
    mainFormHandle = handle;
}

std::vector<std::string>& ShownMessages() {
    static std::vector<std::string> texts;
    return texts;
}

} // namespace wintest

namespace platform {

// The whole-file save is built on Qt; a plain copy does for the tests.
bool CopyUserFile(const std::string& Source, const std::string& Target) {
    return ::CopyFileA(Source.c_str(), Target.c_str(), TRUE) != 0;
}

std::string ExeName() {
    char path[MAX_PATH];
    // A null module means the running program's own file; n is the length without the NUL.
    const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
}

std::uintptr_t MainFormHandle() {
    return mainFormHandle;
}

namespace {
class ShownMessageList final : public Dialogs {
public:
    void ShowMessage(const std::string& text) override { wintest::ShownMessages().push_back(text); }
    TModalResult MessageDlgAbortRetry(const std::string& text) override {
        wintest::ShownMessages().push_back(text);
        // Answers abort every time, so a caller that offers a retry does not loop here.
        return TModalResult::mrAbort;
    }
};
} // namespace

Dialogs& SystemDialogs() {
    static ShownMessageList dialogs;
    return dialogs;
}

} // namespace platform
