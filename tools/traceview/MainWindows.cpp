// traceview on Windows: shows the trace records that programs send to the
// window of class "TTraceForm" with WM_COPYDATA. --print runs without a
// viewer window and prints each record as one line.
#include "platform/trace/TraceWindowReceiver.h"
#include "tools/cli/ToolCommandLine.h"
#include "tools/traceview/TraceRow.h"
#include "tools/traceview/TraceRowModel.h"
#include "tools/traceview/TraceViewWindow.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>

namespace {

bool toRow(std::uint64_t wParam, const std::uint8_t* data, std::uint32_t size,
           traceview::TraceRow& row, std::string& why) {
    row.wParam = wParam;
    const std::vector<std::uint8_t> bytes(data, data + (data ? size : 0));
    return traceview::ParseRecord(bytes, static_cast<std::uint32_t>(bytes.size()), row, why);
}

} // namespace

int main(int argc, char** argv) {
    toolcli::ToolCommandLine commandLine(
        "traceview", "[options]",
        "Shows the trace records of programs of this session: a window with one row a record,\n"
        "or, with --print, one line a record on standard output.");
    const QCommandLineOption printOption(QStringList{"p", "print"},
                                         "Print each record as one line; no window.");
    const QCommandLineOption keepOption(
        QStringList{"k", "keep"},
        QString("Keep at most N records in the window, dropping the oldest (default %1).")
            .arg(traceview::TraceRowModel::DefaultKeep),
        "N");
    commandLine.Parser().addOption(printOption);
    commandLine.Parser().addOption(keepOption);
    auto request = commandLine.Parse(argc, argv);
    int keep = traceview::TraceRowModel::DefaultKeep;
    if (request == toolcli::Request::Run) {
        const QCommandLineParser& parser = commandLine.Parser();
        bool ok = true;
        if (!parser.positionalArguments().isEmpty())
            request = commandLine.Refuse("unexpected argument '" +
                                         parser.positionalArguments().first() + "'");
        else if (parser.isSet(keepOption) && parser.isSet(printOption))
            request = commandLine.Refuse("--keep is for the window; --print keeps nothing");
        else if (parser.isSet(keepOption) &&
                 ((keep = parser.value(keepOption).toInt(&ok)), !ok || keep < 1))
            request = commandLine.Refuse("--keep takes a number of records from 1 up, not '" +
                                         parser.value(keepOption) + "'");
    }
    if (request != toolcli::Request::Run)
        return commandLine.Answer(request);
    const bool print = commandLine.Parser().isSet(printOption);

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
        return app.exec();
    }

    traceview::TraceViewWindow window;
    window.SetKeep(keep);
    const auto created = receiver.Create(
        [&window](std::uint64_t wParam, std::uint64_t, const std::uint8_t* data,
                  std::uint32_t size) {
            traceview::TraceRow row;
            std::string why;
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
