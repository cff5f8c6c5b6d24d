// traceview: shows the trace records of programs of this user.
// traceview --print runs without a window and prints each record as one line.
#include "platform/trace/TraceWindow.h"
#include "platform/trace/TraceWindowServer.h"
#include "tools/traceview/TraceRow.h"
#include "tools/traceview/TraceRowModel.h"
#include "tools/traceview/TraceViewWindow.h"
#include "tools/traceview/ViewerCommandLine.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

// The signal handler takes no argument of its own, so its targets are globals. printRecords() sets
// this one and quitOnSignals() fills the pipe; a null pointer or -1 means that mode is not in use.
platform::TraceWindowServer* stopOnSignal = nullptr;
int quitPipe[2] = {-1, -1};

void onSignal(int) {
    if (stopOnSignal)
        stopOnSignal->Stop();
    if (quitPipe[1] >= 0) {
        const char quit = 1;
        // The pipe does not block, so a full one makes the write fail instead of hanging the
        // handler. The result can be ignored: a full pipe already holds a byte that wakes the
        // event loop.
        [[maybe_unused]] ssize_t ignored = ::write(quitPipe[1], &quit, 1);
    }
}

// From before the socket exists until the handlers are in place, a
// terminating signal waits instead of ending the program with the socket
// file left behind; it is handled as soon as they are.
sigset_t terminatingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

void holdTerminatingSignals() {
    const sigset_t set = terminatingSignals();
    // Threads started while the mask is set inherit it.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void releaseTerminatingSignals() {
    const sigset_t set = terminatingSignals();
    // A signal that arrived while they were held is delivered here, so whatever should handle it
    // must be in place before this call.
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void stopOnSignals() {
    struct sigaction action {};
    // The flags stay zero, without SA_RESTART, so a system call that waits can return when a
    // signal comes instead of resuming.
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

int printRecords(platform::TraceWindowServer& server) {
    // The order matters: the handler needs the pointer, and a held signal may strike as soon as
    // the signals are released.
    stopOnSignal = &server;
    stopOnSignals();
    releaseTerminatingSignals();
    // Writing to a sender that has gone, or to a closed output pipe, then returns an error instead
    // of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::cout << "listening at " << server.Path() << std::endl;
    long malformed = 0;
    for (;;) {
        // The negative time waits without limit for the next sender.
        const int conn = server.Accept(std::chrono::milliseconds(-1));
        if (conn < 0)
            break; // stopped
        platform::TraceMessage message;
        std::string why;
        const auto result =
            platform::TraceWindowServer::ReadMessage(conn, message, std::chrono::seconds(5), &why);
        // A connection closed without a record prints nothing and is not counted, but is still
        // answered and closed below.
        if (result != platform::TraceWindowServer::ReadResult::Closed) {
            traceview::TraceRow row;
            row.wParam = message.wParam;
            // Only a message read in full is parsed. If either step fails, why holds the reason
            // for the line printed below.
            if (result == platform::TraceWindowServer::ReadResult::Ok &&
                traceview::ParseRecord(message.data, message.cbData, row, why)) {
                // std::endl flushes each line, so a program reading the output through a pipe sees
                // the record at once.
                std::cout << traceview::PrintLine(row) << std::endl;
            } else {
                ++malformed;
                std::cout << "malformed record " << malformed << ": " << why << std::endl;
            }
        }
        // The answer follows the printing, so a sender that waits for it finds its record already
        // written out.
        platform::TraceWindowServer::Answer(conn);
        platform::TraceWindowServer::CloseConnection(conn);
    }
    std::cout << "malformed records: " << malformed << std::endl;
    return 0;
}

// The window ends through the event loop on SIGTERM, SIGINT and SIGHUP, so
// the server closes and removes its socket file as on a normal close.
void quitOnSignals(QApplication& app) {
    // Without a pipe the handler is not installed, and the signals keep their default action.
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
    // The handler only writes a byte; quit() runs here, in the event loop, where calling Qt is
    // allowed. The byte is never read, as one wake-up is enough.
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QApplication::quit);
    stopOnSignals();
}

} // namespace

int main(int argc, char** argv) {
    traceview::ViewerOptions options;
    if (const auto status = traceview::ParseViewerCommandLine(argc, argv, options))
        return *status;
    const bool print = options.print;
    const int keep = options.keep;

    holdTerminatingSignals();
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
        releaseTerminatingSignals();
        QMessageBox::critical(nullptr, "Trace viewer", QString::fromLocal8Bit(error.c_str()));
        return 1;
    }
    quitOnSignals(app);
    releaseTerminatingSignals();
    traceview::TraceViewWindow window(server);
    window.SetKeep(keep);
    window.show();
    return app.exec();
}
