// traceview on Windows: shows the trace records that programs send to the
// window of class "TTraceForm" with WM_COPYDATA. --print runs without a
// viewer window and prints each record as one line.
#include "platform/trace/TraceWindowReceiver.h"
#include "platform/widgets/FontEngine.h"
#include "tools/traceview/TraceRow.h"
#include "tools/traceview/TraceViewWindow.h"
#include "tools/traceview/ViewerCommandLine.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>

namespace {

// Both receive callbacks go through here. wParam is set separately because ParseRecord never
// writes it.
bool toRow(std::uint64_t wParam, const std::uint8_t* data, std::uint32_t size,
           traceview::TraceRow& row, std::string& why) {
    row.wParam = wParam;
    // A null data pointer becomes an empty span whatever size says. The span's own length goes on
    // as cbData, so the length comparison in ParseRecord cannot fail from here; only the checks of
    // the content can.
    const std::span<const std::uint8_t> bytes(data, data ? size : 0);
    return traceview::ParseRecord(bytes, static_cast<std::uint32_t>(bytes.size()), row, why);
}

} // namespace

int main(int argc, char** argv) {
    traceview::ViewerOptions options;
    // A returned status ends the run with that exit code before the QApplication or the receiver
    // exists.
    if (const auto status = traceview::ParseViewerCommandLine(argc, argv, options))
        return *status;
    const bool print = options.print;
    const int keep = options.keep;

    platform::ChooseFontEngine();
    QApplication app(argc, argv);
    platform::TraceWindowReceiver receiver;
    std::string error;
    if (print) {
        long malformed = 0;
        const auto created = receiver.Create(
            [&malformed](std::uint64_t wParam, std::uint64_t, const std::uint8_t* data,
                         std::uint32_t size) {
                traceview::TraceRow row;
                std::string why;
                // std::endl flushes after each record, so a program reading the output through a
                // pipe sees it at once. The number counts failures only: the first bad record
                // after five good ones is number 1.
                if (toRow(wParam, data, size, row, why))
                    std::cout << traceview::PrintLine(row) << std::endl;
                else
                    std::cout << "malformed record " << ++malformed << ": " << why << std::endl;
            },
            &error);
        if (created != platform::TraceWindowReceiver::CreateResult::Ok) {
            std::cerr << "traceview: " << error << "\n";
            return 1;
        }
        std::cout << "receiving as window class TTraceForm" << std::endl;
        // There is no viewer window in this mode, but the event loop is still needed: records
        // reach the callback through this thread's messages.
        return app.exec();
    }

    traceview::TraceViewWindow window;
    window.SetKeep(keep);
    const auto created = receiver.Create(
        [&window](std::uint64_t wParam, std::uint64_t, const std::uint8_t* data,
                  std::uint32_t size) {
            traceview::TraceRow row;
            std::string why;
            // AddRow only stores the row and schedules a refresh, so the callback returns without
            // waiting for a repaint.
            if (toRow(wParam, data, size, row, why))
                window.AddRow(row);
            else
                window.AddMalformed(why);
        },
        &error);
    if (created != platform::TraceWindowReceiver::CreateResult::Ok) {
        QMessageBox::critical(nullptr, "Trace viewer", QString::fromLocal8Bit(error.c_str()));
        return 1;
    }
    window.show();
    return app.exec();
}
