#include "tests/windows/ViewerProcess.h"

#include "platform/os/LittleEndian.h"
#include "platform/trace/TraceWindow.h"
#include "platform/trace/TraceWindowReceiver.h"
#include "tests/windows/WindowsTests.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace wintest {

namespace {

constexpr DWORD StartTimeoutMs = 20000;
constexpr int RecordHeaderSize = 20; // u64 wParam, u64 dwData, u32 cbData

std::FILE* recordsOut = nullptr;

std::string recordsFileName() {
    return ScratchDir() + "viewer-records.bin";
}

} // namespace

// The viewer's receiving window, as traceview.exe has it.
int RunViewer(const std::string& recordsFile, const std::string& readyEvent) {
    recordsOut = std::fopen(recordsFile.c_str(), "wb");
    if (!recordsOut)
        return 2;
    platform::TraceWindowReceiver receiver;
    const auto created = receiver.Create([](std::uint64_t wParam, std::uint64_t dwData,
                                            const std::uint8_t* data, std::uint32_t size) {
        std::uint8_t head[RecordHeaderSize];
        platform::PutLE(head, wParam, 8);
        platform::PutLE(head + 8, dwData, 8);
        platform::PutLE(head + 16, size, 4);
        std::fwrite(head, 1, sizeof head, recordsOut);
        std::fwrite(data, 1, size, recordsOut);
        // Written before the answer: once SendMessage returns, the record is in the file.
        std::fflush(recordsOut);
    });
    if (created != platform::TraceWindowReceiver::CreateResult::Ok)
        return 3;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, readyEvent.c_str());
    if (!ready)
        return 5;
    SetEvent(ready);
    CloseHandle(ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    std::fclose(recordsOut);
    return 0;
}

ViewerProcess::ViewerProcess() : recordsFile_(recordsFileName()) {
    // Without this, a child that fails to start would leave Records() reading an earlier run's
    // file.
    DeleteFileA(recordsFile_.c_str());
    // The process id keeps two test programs running at once from sharing an event.
    const std::string eventName = "DorvikViewerReady-" + std::to_string(GetCurrentProcessId());
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string command =
        "\"" + std::string(exe) + "\" --viewer \"" + recordsFile_ + "\" " + eventName;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (ready && CreateProcessA(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                &si, &pi)) {
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        HANDLE waitFor[2] = {ready, pi.hProcess};
        // Index 0 is the event. A child that exits early ends the wait with index 1, so ready_
        // stays false without the full 20 seconds passing.
        ready_ = WaitForMultipleObjects(2, waitFor, FALSE, StartTimeoutMs) == WAIT_OBJECT_0;
    }
    if (ready)
        CloseHandle(ready);
}

ViewerProcess::~ViewerProcess() {
    Close();
}

bool ViewerProcess::Close() {
    if (!process_)
        return true;
    if (HWND wnd = FindWindowA(platform::TraceWindowClass, nullptr))
        PostMessageA(wnd, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process_, StartTimeoutMs) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(process_, 1);
    CloseHandle(process_);
    // A second Close(), such as the destructor's after an explicit one, then finds nothing to do
    // and returns true.
    process_ = nullptr;
    return ended;
}

std::vector<ViewerRecord> ViewerProcess::Records() const {
    std::ifstream in(recordsFile_, std::ios::binary);
    const std::vector<std::uint8_t> all((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    std::vector<ViewerRecord> records;
    std::size_t at = 0;
    // at never passes all.size(), so the unsigned subtraction cannot wrap. A record with cbData 5
    // takes 20 + 5 = 25 bytes, and the next header starts there.
    while (all.size() - at >= RecordHeaderSize) {
        ViewerRecord r;
        r.wParam = platform::GetLE(&all[at], 8);
        r.dwData = platform::GetLE(&all[at + 8], 8);
        r.cbData = static_cast<std::uint32_t>(platform::GetLE(&all[at + 16], 4));
        at += RecordHeaderSize;
        // A record whose data is not wholly in the file yet is left out.
        if (all.size() - at < r.cbData)
            break;
        r.bytes.assign(all.begin() + static_cast<std::ptrdiff_t>(at),
                       all.begin() + static_cast<std::ptrdiff_t>(at + r.cbData));
        at += r.cbData;
        records.push_back(std::move(r));
    }
    return records;
}

} // namespace wintest
