// The viewer's receiving window on Windows (traceview.exe's): one viewer at a
// time, and the records that senders pass with WM_COPYDATA, whole.
#include "platform/trace/TraceWindow.h"
#include "platform/trace/TraceWindowReceiver.h"
#include "tests/windows/Check.h"
#include "tests/windows/ViewerProcess.h"
#include "tests/windows/WindowsTests.h"

#include <windows.h>

#include <vector>

namespace wintest {

void ViewerWindowTakesRecordsOneViewerAtATime() {
    const auto ignore = [](std::uint64_t, std::uint64_t, const std::uint8_t*, std::uint32_t) {};
    {
        ViewerProcess viewer;
        REQUIRE(viewer.Ready());
        platform::TraceWindowReceiver second;
        std::string why;
        CHECK(second.Create(ignore, &why) ==
              platform::TraceWindowReceiver::CreateResult::AnotherViewerLive);
        CHECK(!why.empty());
        CHECK(!second.IsCreated());
        CHECK(viewer.Close()); // WM_CLOSE to the window ends the viewer
    }

    std::vector<std::uint8_t> got;
    std::uint64_t gotWParam = 0, gotDwData = 99;
    {
        platform::TraceWindowReceiver mine;
        REQUIRE(mine.Create([&](std::uint64_t wParam, std::uint64_t dwData,
                                const std::uint8_t* data, std::uint32_t size) {
            gotWParam = wParam;
            gotDwData = dwData;
            got.assign(data, data + size);
        }) == platform::TraceWindowReceiver::CreateResult::Ok);
        auto window = platform::TraceWindow::Find();
        REQUIRE(window.IsValid());
        const std::uint8_t record[] = {'R', 0, 'e', 'c', 0xFF};
        window.SendCopyData(0x1234, record, sizeof record);
        CHECK_EQ(gotWParam, std::uint64_t{0x1234});
        CHECK_EQ(gotDwData, std::uint64_t{0});
        CHECK(got == std::vector<std::uint8_t>(record, record + sizeof record));
    }
    // Gone with its owner: senders find no viewer.
    CHECK(!platform::TraceWindow::Find().IsValid());
}

} // namespace wintest
