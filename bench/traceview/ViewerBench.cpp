// What the viewer window costs the program that traces into it. A child
// process sends records with Trace(), as the tool does, into the real viewer
// window of this process, and times each call; the window is shown and runs
// its own event loop. Run it with a display, e.g.
//   xvfb-run -a build/bin/traceview_bench [records] [keep]
// (default 200000 records, the viewer's default cap). It prints the cost per
// record to the sender, the records the viewer took, and the viewer's RSS
// every 10,000 records. Goals: mean cost at most 0.1 ms, no record lost, RSS
// flat once the cap is reached. Exit status 1 when a goal is missed.
// DORVIK_BENCH_VIEWER=<a traceview program> traces into that program instead
// (started here, with its window): the cost and its RSS are measured, and
// records that hit the sender's time limit are counted as lost; the records
// it took are not known. That compares viewers of other builds.
#include "platform/os/ExitChain.h"
#include "platform/trace/TraceWindow.h"
#include "platform/trace/TraceWindowServer.h"
#include "tools/traceview/TraceViewWindow.h"
#include "trace/Trace.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long RssStep = 10000;
constexpr double GoalMs = 0.1;

long rssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

struct Report {
    long sent = 0;
    long timedOut = 0; // records that took the sender's whole time limit
    double totalMs = 0, p50Ms = 0, p99Ms = 0, maxMs = 0;
    long rss[64] = {}; // the viewer's RSS in KiB after every RssStep records
};

// Traces and times every record.
Report sendRecords(long records, pid_t viewer) {
    InitTrace(BENCH_EXE);
    Report report;
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(records));
    for (long i = 1; i <= records; ++i) {
        const std::string text = "Send: 52 F0 22 C9 FE  record " + std::to_string(i);
        const auto start = std::chrono::steady_clock::now();
        Trace(text);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (ms.back() >= static_cast<double>(platform::DefaultTraceWindowTimeout.count()))
            ++report.timedOut;
        if (i % RssStep == 0 && i / RssStep < 64)
            report.rss[i / RssStep] = rssKiB(viewer);
    }
    platform::RunExitProcs();
    report.sent = records;
    for (double m : ms)
        report.totalMs += m;
    std::sort(ms.begin(), ms.end());
    report.p50Ms = ms[ms.size() / 2];
    report.p99Ms = ms[ms.size() * 99 / 100];
    report.maxMs = ms.back();
    return report;
}

// The child: waits for the window, then traces into it.
[[noreturn]] void sendToParent(int readyFd, int reportFd, long records) {
    char ready;
    if (read(readyFd, &ready, 1) != 1)
        _exit(2);
    const Report report = sendRecords(records, getppid());
    if (write(reportFd, &report, sizeof report) != static_cast<ssize_t>(sizeof report))
        _exit(2);
    _exit(0);
}

void printCostAndRss(const Report& result, long records) {
    const double meanMs = result.totalMs / static_cast<double>(result.sent);
    std::printf("cost to the sender per record: mean %.4f ms, median %.4f ms, 99th percentile "
                "%.4f ms, max %.3f ms (goal: mean <= %.1f ms); %ld hit the time limit\n",
                meanMs, result.p50Ms, result.p99Ms, result.maxMs, GoalMs, result.timedOut);
    std::printf("viewer RSS (MiB) after each %ld records:", RssStep);
    for (long i = 1; i < 64 && i * RssStep <= records; ++i)
        std::printf(" %.1f", static_cast<double>(result.rss[i]) / 1024.0);
    std::printf("\n");
}

// Once the cap is reached, the last sample is within 5 % of the first one
// taken with the window full.
bool rssFlat(const Report& result, long records, int keep) {
    const long atCap = (keep + RssStep - 1) / RssStep + 1, last = std::min(records / RssStep, 63L);
    if (last <= atCap || result.rss[atCap] <= 0)
        return true;
    const double growth = static_cast<double>(result.rss[last] - result.rss[atCap]) /
                          static_cast<double>(result.rss[atCap]);
    std::printf("RSS from %ld to %ld records: %+.1f %%\n", atCap * RssStep, last * RssStep,
                growth * 100.0);
    return growth <= 0.05;
}

// Another build's viewer program, started here with its window.
int benchProgram(const char* program, long records) {
    const pid_t viewer = fork();
    if (viewer == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string socket = platform::TraceSocketPath();
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
        usleep(50000);
    usleep(500000); // its window up and its event loop running
    const Report result = sendRecords(records, viewer);
    kill(viewer, SIGTERM);
    waitpid(viewer, nullptr, 0);
    std::printf("viewer %s: records sent %ld\n", program, result.sent);
    printCostAndRss(result, records);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 200000;
    const int keep = argc > 2 ? std::atoi(argv[2]) : 100000;

    char tmpl[] = "/tmp/dorvik-viewer-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1); // no viewer of the user's is hit
    if (const char* program = std::getenv("DORVIK_BENCH_VIEWER"); program && *program) {
        const int status = benchProgram(program, records);
        std::filesystem::remove_all(dir);
        return status;
    }
    platform::TraceWindowServer server;
    std::string error;
    if (server.Listen(platform::TraceSocketPath(), &error) !=
        platform::TraceWindowServer::ListenResult::Ok) {
        std::fprintf(stderr, "cannot listen: %s\n", error.c_str());
        return 2;
    }
    int ready[2], report[2];
    if (pipe(ready) != 0 || pipe(report) != 0)
        return 2;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[1]);
        close(report[0]);
        close(server.ListenFd());
        sendToParent(ready[0], report[1], records);
    }
    close(ready[0]);
    close(report[1]);

    QApplication app(argc, argv);
    traceview::TraceViewWindow window(server);
    window.SetKeep(keep);
    window.show();
    Report result;
    bool gotReport = false;
    QSocketNotifier done(report[0], QSocketNotifier::Read);
    QObject::connect(&done, &QSocketNotifier::activated, [&] {
        done.setEnabled(false);
        gotReport = read(report[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        // Let the window show what it took before it is counted.
        QTimer::singleShot(200, &app, &QApplication::quit);
    });
    QTimer::singleShot(0, [&] {
        if (write(ready[1], "r", 1) != 1)
            app.exit(2);
    });
    app.exec();
    waitpid(child, nullptr, 0);
    server.Close();
    std::filesystem::remove_all(dir);
    if (!gotReport) {
        std::fprintf(stderr, "the sender did not report\n");
        return 2;
    }

    const long long taken = window.ReceivedCount();
    std::printf("records sent %ld, taken by the viewer %lld, held %d (keep %d), malformed %d\n",
                result.sent, taken, window.RowCount(), keep, window.MalformedCount());
    printCostAndRss(result, records);
    const double meanMs = result.totalMs / static_cast<double>(result.sent);
    const bool flat = rssFlat(result, records, keep);
    const bool met = meanMs <= GoalMs && taken == result.sent && result.sent == records && flat;
    std::printf("goals %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
