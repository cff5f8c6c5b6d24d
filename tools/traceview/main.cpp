// traceview: shows the trace records of programs of this user.
// traceview --print runs without a window and prints each record as one line.
#include "platform/trace/TraceWindow.h"
#include "platform/trace/TraceWindowServer.h"
#include "tools/traceview/TraceRow.h"
#include "tools/traceview/TraceViewWindow.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

platform::TraceWindowServer* stopOnSignal = nullptr;

void onSignal(int) {
    if (stopOnSignal)
        stopOnSignal->Stop();
}

int printRecords(platform::TraceWindowServer& server) {
    stopOnSignal = &server;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::cout << "listening at " << server.Path() << std::endl;
    long malformed = 0;
    for (;;) {
        const int conn = server.Accept(std::chrono::milliseconds(-1));
        if (conn < 0)
            break; // stopped
        platform::TraceMessage message;
        std::string why;
        const auto result =
            platform::TraceWindowServer::ReadMessage(conn, message, std::chrono::seconds(5), &why);
        if (result != platform::TraceWindowServer::ReadResult::Closed) {
            traceview::TraceRow row;
            row.wParam = message.wParam;
            if (result == platform::TraceWindowServer::ReadResult::Ok &&
                traceview::ParseRecord(message.data, message.cbData, row, why)) {
                std::cout << traceview::PrintLine(row) << std::endl;
            } else {
                ++malformed;
                std::cout << "malformed record " << malformed << ": " << why << std::endl;
            }
        }
        platform::TraceWindowServer::Answer(conn);
        platform::TraceWindowServer::CloseConnection(conn);
    }
    std::cout << "malformed records: " << malformed << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool print = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--print") == 0) {
            print = true;
        } else {
            std::cerr << "usage: traceview [--print]\n";
            return 2;
        }
    }
    platform::TraceWindowServer server;
    std::string error;
    const bool listening = server.Listen(platform::TraceSocketPath(), &error) ==
                           platform::TraceWindowServer::ListenResult::Ok;
    if (print) {
        if (!listening) {
            std::cerr << "traceview: " << error << "\n";
            return 1;
        }
        return printRecords(server);
    }

    QApplication app(argc, argv);
    if (!listening) {
        QMessageBox::critical(nullptr, "Trace viewer", QString::fromLocal8Bit(error.c_str()));
        return 1;
    }
    traceview::TraceViewWindow window(server);
    window.show();
    return app.exec();
}
