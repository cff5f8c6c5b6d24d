// Takes a picture of the viewer window after the probe program has traced
// into it, with one malformed record among them, so the look of the rows and
// the status line can be checked by eye.
#include "platform/trace/TraceWindow.h"
#include "platform/trace/TraceWindowServer.h"
#include "tools/traceview/TraceViewWindow.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: traceview_screenshot <out.png>\n");
        return 2;
    }
    QTemporaryDir runtimeDir; // a socket of our own, away from a real viewer
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    QApplication app(argc, argv);

    platform::TraceWindowServer server;
    std::string error;
    if (server.Listen(platform::TraceSocketPath(), &error) !=
        platform::TraceWindowServer::ListenResult::Ok) {
        std::fprintf(stderr, "traceview_screenshot: %s\n", error.c_str());
        return 1;
    }
    traceview::TraceViewWindow window(server);
    window.show();

    QProcess probe;
    probe.start(TRACE_PROBE_PATH, {});
    while (probe.state() != QProcess::NotRunning)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);

    // A record whose text has no NUL: counted as malformed.
    const std::uint8_t tail[] = {'S', ' ', 'U', 0, 'x'};
    std::vector<std::uint8_t> broken(29 + sizeof tail, 0);
    std::copy(std::begin(tail), std::end(tail), broken.begin() + 29);
    broken[0] = static_cast<std::uint8_t>(broken.size());
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        platform::TraceWindow viewer = platform::TraceWindow::Find();
        viewer.SendCopyData(0, broken.data(), static_cast<std::uint32_t>(broken.size()));
        sent = true;
    });
    while (!sent)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    sender.join();
    // A text wider than its column: cut at its end, its flag bytes in view.
    traceview::TraceRow longText;
    const std::uint16_t time[8] = {2026, 12, 3, 16, 14, 40, 5, 7};
    std::copy(std::begin(time), std::end(time), longText.UtcTime);
    longText.Symbol = "TForm1::ReadConfig()";
    longText.UnitFile = "Unit1.cpp";
    longText.LineNumber = 161;
    longText.MessageText = "Rec: F0 52 62 C9 FE 81 40 00 00 00 " + std::string(40, '.') +
                           " and a long tail that does not fit";
    window.AddRow(longText);
    window.ShowTaken();
    for (int i = 0; i < 10; ++i)
        app.processEvents(QEventLoop::AllEvents, 20);

    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "traceview_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
