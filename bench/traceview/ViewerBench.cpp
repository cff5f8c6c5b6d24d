// What the viewer window costs the program that traces into it, and how soon
// a record shows in it. A child process sends records with Trace(), as the
// tool does, into the real viewer window of this process, shown and running
// its own event loop. Two runs, one after the other:
//   sparse (the headline): one record every 20 ms, as the tool sends them
//     around its exchanges;
//   flood: records back to back, the window's cap reached and passed.
// For each: the cost of a record to the sender (wall: median, 99th
// percentile, mean, max; and the sender's CPU time), and the time from a
// record sent to its row drawn in the window. A record the viewer did not
// take (dropped: the sender gave up on a stalled viewer) or one that took the
// sender's whole time limit is a failure; it is counted and reported, and a
// dropped one is never a sample. Run it with a display:
//   xvfb-run -a build/bin/traceview_bench [sparse records] [flood records] [keep]
// (defaults 500, i.e. 10 s, then 200000 with the viewer's default cap 100000).
// Goals: nothing dropped or timed out; sparse: 99th percentile of the cost
// under 1 ms; flood: the viewer's RSS flat (within 5 %) once the cap is
// reached. Exit status 1 when a goal is missed. The load average is printed
// with the figures: under load the waits for the viewer grow.
// DORVIK_BENCH_VIEWER=<a traceview program> traces into that program instead
// (started here, with its window): only the cost is measured there.
#include "platform/os/ExitChain.h"
#include "platform/trace/TraceWindow.h"
#include "platform/trace/TraceWindowServer.h"
#include "tools/traceview/TraceViewWindow.h"
#include "trace/Trace.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QSocketNotifier>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long RssStep = 10000;
constexpr long MaxRssSamples = 64;
constexpr std::int64_t SparseGapNs = 20'000'000; // 20 ms between records
constexpr double SparseP99GoalMs = 1.0;
constexpr int TextColumn = 5; // the record's text, as the window shows it

std::int64_t monotonicNs(clockid_t clock = CLOCK_MONOTONIC) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    in >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

long rssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

double cpuMsOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// What the sender writes and the viewer reads, in memory both processes share.
struct Shared {
    long sparse = 0, flood = 0;
    double senderCpuMs[2] = {}; // per run
    long rss[MaxRssSamples] = {}; // the viewer's RSS in KiB every RssStep flood records
    std::int64_t* sentNs = nullptr;
    std::int64_t* costNs = nullptr;

    long Total() const { return sparse + flood; }
};

Shared* makeShared(long sparse, long flood) {
    const std::size_t bytes = sizeof(Shared) + 2 * sizeof(std::int64_t) * (sparse + flood);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    auto* shared = new (p) Shared;
    shared->sparse = sparse;
    shared->flood = flood;
    shared->sentNs = reinterpret_cast<std::int64_t*>(shared + 1);
    shared->costNs = shared->sentNs + (sparse + flood);
    return shared;
}

std::string recordText(long i) {
    return "Send: 52 F0 22 C9 FE  record " + std::to_string(i);
}

long recordIndex(const QString& text) {
    bool ok = false;
    const long i = text.mid(text.lastIndexOf(' ') + 1).toLong(&ok);
    return ok ? i : -1;
}

void traceOne(Shared& shared, long i) {
    const std::string text = recordText(i);
    const std::int64_t start = monotonicNs();
    shared.sentNs[i] = start;
    Trace(text);
    shared.costNs[i] = monotonicNs() - start;
}

// The sender: the sparse run, a pause for the window to settle, the flood.
// warmUp: first one record with a long time limit, so a viewer program still
// starting is up before the runs.
void sendRecords(Shared& shared, pid_t viewer, bool warmUp = false) {
    if (warmUp) {
        InitTrace(BENCH_EXE, {.timeout = std::chrono::seconds(20)});
        Trace("warm-up");
    }
    InitTrace(BENCH_EXE);
    double cpu = monotonicNs(CLOCK_PROCESS_CPUTIME_ID) / 1e6;
    const std::int64_t first = monotonicNs() + SparseGapNs;
    for (long i = 0; i < shared.sparse; ++i) {
        const std::int64_t at = first + i * SparseGapNs;
        const timespec due{static_cast<time_t>(at / 1'000'000'000),
                           static_cast<long>(at % 1'000'000'000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
        traceOne(shared, i);
    }
    shared.senderCpuMs[0] = monotonicNs(CLOCK_PROCESS_CPUTIME_ID) / 1e6 - cpu;
    usleep(500000);
    cpu = monotonicNs(CLOCK_PROCESS_CPUTIME_ID) / 1e6;
    for (long n = 1; n <= shared.flood; ++n) {
        traceOne(shared, shared.sparse + n - 1);
        if (n % RssStep == 0 && n / RssStep < MaxRssSamples)
            shared.rss[n / RssStep] = rssKiB(viewer);
    }
    shared.senderCpuMs[1] = monotonicNs(CLOCK_PROCESS_CPUTIME_ID) / 1e6 - cpu;
    platform::RunExitProcs();
}

// The child: waits for the window, traces into it, says it is done.
[[noreturn]] void sendToParent(int readyFd, int doneFd, Shared& shared) {
    char ready;
    if (read(readyFd, &ready, 1) != 1)
        _exit(2);
    sendRecords(shared, getppid());
    if (write(doneFd, "d", 1) != 1)
        _exit(2);
    _exit(0);
}

// The text column drawn as the window draws it, noting when each record's
// row is first painted.
class DrawnTimes : public QStyledItemDelegate {
public:
    DrawnTimes(std::vector<std::int64_t>& drawnNs, QObject* parent)
        : QStyledItemDelegate(parent), drawnNs_(drawnNs) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const long i = recordIndex(index.data().toString());
        if (i >= 0 && i < static_cast<long>(drawnNs_.size()) && drawnNs_[i] == 0)
            drawnNs_[i] = monotonicNs();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideRight;
    }

private:
    std::vector<std::int64_t>& drawnNs_;
};

struct Spread {
    long count = 0;
    double p50 = 0, p99 = 0, mean = 0, max = 0;
};

Spread spreadOf(std::vector<double> ms) {
    Spread s;
    s.count = static_cast<long>(ms.size());
    if (ms.empty())
        return s;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        const auto k = static_cast<std::size_t>(q * static_cast<double>(ms.size()) + 0.999999);
        return ms[std::min(ms.size() - 1, k == 0 ? 0 : k - 1)];
    };
    s.p50 = at(0.50);
    s.p99 = at(0.99);
    for (double m : ms)
        s.mean += m;
    s.mean /= static_cast<double>(ms.size());
    s.max = ms.back();
    return s;
}

void printSpread(const char* what, const Spread& s) {
    std::printf("  %s (%ld records): median %.3f ms, 99th percentile %.3f ms, mean %.3f ms, "
                "max %.2f ms\n",
                what, s.count, s.p50, s.p99, s.mean, s.max);
}

struct RunResult {
    long dropped = 0, timedOut = 0, notDrawn = 0;
    Spread cost;
};

// One run's figures over the records [first, first + n). taken and drawnNs
// are known only for the window of this process.
RunResult report(const char* name, const Shared& shared, long first, long n, double senderCpuMs,
                 const std::vector<char>* taken, const std::vector<std::int64_t>* drawnNs,
                 double viewerCpuMs) {
    const double limitMs = static_cast<double>(platform::DefaultTraceWindowTimeout.count());
    RunResult result;
    std::vector<double> cost, shown;
    // Without the viewer's word, the records the sender skipped in its pause
    // after a time-out count as dropped.
    const std::int64_t pauseNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(platform::StalledViewerPause).count();
    std::int64_t pausedUntil = 0; // a pause begun in the run before carries over
    for (long i = 0; i < first; ++i)
        if (static_cast<double>(shared.costNs[i]) / 1e6 >= limitMs)
            pausedUntil = shared.sentNs[i] + shared.costNs[i] + pauseNs;
    for (long i = first; i < first + n; ++i) {
        const double ms = static_cast<double>(shared.costNs[i]) / 1e6;
        const bool skipped = !taken && shared.sentNs[i] < pausedUntil;
        if (ms >= limitMs) {
            ++result.timedOut;
            pausedUntil = shared.sentNs[i] + shared.costNs[i] + pauseNs;
        }
        if (taken ? !(*taken)[i] : skipped) {
            ++result.dropped;
            continue;
        }
        cost.push_back(ms);
        if (drawnNs) {
            if ((*drawnNs)[i] > 0)
                shown.push_back(static_cast<double>((*drawnNs)[i] - shared.sentNs[i]) / 1e6);
            else
                ++result.notDrawn;
        }
    }
    result.cost = spreadOf(cost);
    std::printf("%s: %ld records sent, %ld dropped%s, %ld timed out (limit %.0f ms)\n", name, n,
                result.dropped, taken ? "" : " (skipped by the sender after a time-out)",
                result.timedOut, limitMs);
    printSpread("cost to the sender", result.cost);
    std::printf("  sender CPU time per record: %.4f ms", senderCpuMs / static_cast<double>(n));
    if (viewerCpuMs >= 0)
        std::printf("; viewer CPU time per record: %.4f ms", viewerCpuMs / static_cast<double>(n));
    std::printf("\n");
    if (drawnNs) {
        printSpread("record sent to its row drawn", spreadOf(shown));
        std::printf("  taken but never drawn (scrolled past between two refreshes): %ld\n",
                    result.notDrawn);
    }
    return result;
}

void printRss(const Shared& shared) {
    std::printf("flood: viewer RSS (MiB) after each %ld records:", RssStep);
    for (long i = 1; i < MaxRssSamples && i * RssStep <= shared.flood; ++i)
        std::printf(" %.1f", static_cast<double>(shared.rss[i]) / 1024.0);
    std::printf("\n");
}

// Once the cap is reached, the last sample is within 5 % of the first one
// taken with the window full.
bool rssFlat(const Shared& shared, int keep) {
    const long atCap = (keep + RssStep - 1) / RssStep + 1;
    const long last = std::min(shared.flood / RssStep, MaxRssSamples - 1);
    if (last <= atCap || shared.rss[atCap] <= 0)
        return true;
    const double growth = static_cast<double>(shared.rss[last] - shared.rss[atCap]) /
                          static_cast<double>(shared.rss[atCap]);
    std::printf("flood: RSS from %ld to %ld records: %+.1f %%\n", atCap * RssStep,
                last * RssStep, growth * 100.0);
    return growth <= 0.05;
}

// Another build's viewer program, started here with its window.
int benchProgram(const char* program, Shared& shared) {
    const pid_t viewer = fork();
    if (viewer == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string socket = platform::TraceSocketPath();
    for (int i = 0; i < 600 && !std::filesystem::exists(socket); ++i)
        usleep(50000);
    std::printf("load average before: %s\n", loadAverage().c_str());
    sendRecords(shared, viewer, true);
    kill(viewer, SIGTERM);
    waitpid(viewer, nullptr, 0);
    std::printf("viewer %s (records taken not known)\n", program);
    report("sparse, one record every 20 ms", shared, 0, shared.sparse, shared.senderCpuMs[0],
           nullptr, nullptr, -1);
    report("flood", shared, shared.sparse, shared.flood, shared.senderCpuMs[1], nullptr, nullptr,
           -1);
    printRss(shared);
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const long sparse = argc > 1 ? std::atol(argv[1]) : 500;
    const long flood = argc > 2 ? std::atol(argv[2]) : 200000;
    const int keep = argc > 3 ? std::atoi(argv[3]) : 100000;
    Shared* shared = makeShared(sparse, flood);
    if (!shared || sparse < 0 || flood < 0) {
        std::fprintf(stderr, "usage: traceview_bench [sparse records] [flood records] [keep]\n");
        return 2;
    }

    char tmpl[] = "/tmp/dorvik-viewer-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1); // no viewer of the user's is hit
    if (const char* program = std::getenv("DORVIK_BENCH_VIEWER"); program && *program) {
        const int status = benchProgram(program, *shared);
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
    int ready[2], done[2];
    if (pipe(ready) != 0 || pipe(done) != 0)
        return 2;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[1]);
        close(done[0]);
        close(server.ListenFd());
        sendToParent(ready[0], done[1], *shared);
    }
    close(ready[0]);
    close(done[1]);

    QApplication app(argc, argv);
    std::vector<std::int64_t> drawnNs(static_cast<std::size_t>(shared->Total()), 0);
    std::vector<char> taken(static_cast<std::size_t>(shared->Total()), 0);
    // The viewer's CPU time from its first row of each run on (its window
    // already up), to the end of that run.
    double viewerCpuAtSparse = -1, viewerCpuAtFlood = -1;
    const std::string loadBefore = loadAverage();
    {
        traceview::TraceViewWindow window(server);
        window.SetKeep(keep);
        auto* table = window.findChild<QTableView*>();
        table->setItemDelegateForColumn(TextColumn, new DrawnTimes(drawnNs, table));
        QAbstractItemModel* model = table->model();
        // Every row taken passes the empty filter, so each one is inserted once.
        QObject::connect(model, &QAbstractItemModel::rowsInserted,
                         [&](const QModelIndex&, int first, int last) {
                             for (int r = first; r <= last; ++r) {
                                 const long i = recordIndex(model->index(r, TextColumn).data().toString());
                                 if (i >= 0 && i < shared->Total())
                                     taken[static_cast<std::size_t>(i)] = 1;
                                 if (i >= 0 && i < shared->sparse && viewerCpuAtSparse < 0)
                                     viewerCpuAtSparse = cpuMsOf(RUSAGE_SELF);
                                 if (i >= shared->sparse && viewerCpuAtFlood < 0)
                                     viewerCpuAtFlood = cpuMsOf(RUSAGE_SELF);
                             }
                         });
        window.show();
        QSocketNotifier finished(done[0], QSocketNotifier::Read);
        bool gotDone = false;
        QObject::connect(&finished, &QSocketNotifier::activated, [&] {
            finished.setEnabled(false);
            char d;
            gotDone = read(done[0], &d, 1) == 1;
            // Let the window show what it took before it is counted.
            QTimer::singleShot(300, &app, [&] {
                window.ShowTaken();
                QTimer::singleShot(100, &app, &QApplication::quit);
            });
        });
        QTimer::singleShot(0, [&] {
            if (write(ready[1], "r", 1) != 1)
                app.exit(2);
        });
        app.exec();
        waitpid(child, nullptr, 0);
        if (!gotDone) {
            std::fprintf(stderr, "the sender did not finish\n");
            return 2;
        }
        std::printf("records held %d (keep %d), malformed %d\n", window.RowCount(), keep,
                    window.MalformedCount());
    }
    const double viewerCpuAtEnd = cpuMsOf(RUSAGE_SELF);
    server.Close();
    std::filesystem::remove_all(dir);

    std::printf("load average before: %s\n", loadBefore.c_str());
    const RunResult sparseRun =
        report("sparse, one record every 20 ms", *shared, 0, sparse, shared->senderCpuMs[0],
               &taken, &drawnNs,
               viewerCpuAtSparse < 0 ? -1
                                     : (viewerCpuAtFlood >= 0 ? viewerCpuAtFlood : viewerCpuAtEnd) -
                                           viewerCpuAtSparse);
    const RunResult floodRun =
        report("flood", *shared, sparse, flood, shared->senderCpuMs[1], &taken, &drawnNs,
               viewerCpuAtFlood >= 0 ? viewerCpuAtEnd - viewerCpuAtFlood : -1);
    printRss(*shared);
    const bool flat = rssFlat(*shared, keep);
    std::printf("load average after: %s\n", loadAverage().c_str());

    const bool sparseMet = sparseRun.dropped == 0 && sparseRun.timedOut == 0 &&
                           sparseRun.cost.p99 < SparseP99GoalMs;
    const bool floodMet = floodRun.dropped == 0 && floodRun.timedOut == 0 && flat;
    std::printf("goals: sparse (none dropped or timed out, 99th percentile under %.0f ms) %s; "
                "flood (none dropped or timed out, RSS flat) %s\n",
                SparseP99GoalMs, sparseMet ? "met" : "MISSED", floodMet ? "met" : "MISSED");
    return sparseMet && floodMet ? 0 : 1;
}
