// Start-up cost of reading a link map, side by side with a plain line read of
// the same file, and the cost of one Trace call with and without a viewer.
//   DORVIK_BENCH_MAP=<file.map> picks the map to read (default: the map of
//   trace_tests, the biggest traced program of this build).
//
// The program reads its map once, at start-up, in a fresh process: the
// ColdRead benchmark starts this program anew for every reading (the
// "--read-once" mode below), which times the reading inside and reports it
// with its page faults and its CPU time. The warm, repeated readings stay for
// comparison. On a loaded machine the wall times swing with the load: the
// CPU times and their ratio (cpu_ratio) are the figures to compare there.
// The map's size, the load average and whether the map was in the page cache
// (cache: warm; run with DORVIK_BENCH_DROP_CACHES=1 as root for cold) are
// printed in the label.
#include "platform/os/Clock.h"
#include "platform/os/ExitChain.h"
#include "platform/trace/TraceWindow.h"
#include "platform/trace/TraceWindowServer.h"
#include "tests/common/ManualClock.h"
#include "trace/Trace.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string mapToRead() {
    const char* env = std::getenv("DORVIK_BENCH_MAP");
    return env && *env ? env : DEFAULT_BENCH_MAP;
}

void BM_ReadMapAtStartUp(benchmark::State& state) {
    const std::string map = mapToRead();
    std::size_t lines = 0, publics = 0;
    for (auto _ : state) {
        std::vector<std::string> unitNames{"prog"};
        TRangeList lineList, publicList;
        lineList.Add(new TRange);
        publicList.Add(new TRange1);
        std::intptr_t addrDelta = 0;
        lineList.ReadMapFile(map, unitNames, addrDelta);
        publicList.ReadMapFile1(map, addrDelta);
        lines = static_cast<std::size_t>(lineList.Count());
        publics = static_cast<std::size_t>(publicList.Count());
    }
    state.counters["line_entries"] = static_cast<double>(lines);
    state.counters["publics"] = static_cast<double>(publics);
    state.counters["map_bytes"] = static_cast<double>(std::filesystem::file_size(map));
    state.SetLabel(map);
}
BENCHMARK(BM_ReadMapAtStartUp)->Unit(benchmark::kMillisecond);

// The floor for the readers: every line of the map read into a string once,
// with nothing looked at.
void BM_PlainLineReadOfTheMap(benchmark::State& state) {
    const std::string map = mapToRead();
    std::size_t lines = 0;
    for (auto _ : state) {
        std::ifstream in(map, std::ios::binary);
        std::string line;
        lines = 0;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(line);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetLabel(map);
}
BENCHMARK(BM_PlainLineReadOfTheMap)->Unit(benchmark::kMillisecond);

// --- One reading in a fresh process ---------------------------------------

struct OneReading {
    double seconds = 0;
    double cpuSeconds = 0;
    long pageFaults = 0;
};

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The child's side: reads the map once as start-up does ("trace": both
// readers, through InitTrace) or as one plain getline pass ("plain"), and
// prints the seconds and page faults of that reading alone.
int readOnce(const std::string& how, const std::string& map) {
    const long faultsBefore = minorFaults();
    const double cpuBefore = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::size_t seen = 0;
    if (how == "trace") {
        InitTrace(map); // the map beside "<map>" is <map> itself
        seen = static_cast<std::size_t>(TraceState->LineList.Count());
    } else {
        std::ifstream in(map, std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            ++seen;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuBefore;
    const long faults = minorFaults() - faultsBefore;
    std::printf("%.9f %ld %zu %.9f\n", seconds, faults, seen, cpu);
    platform::RunExitProcs();
    return 0;
}

// The parent's side: runs this program in "--read-once" mode and reads its answer.
bool readInFreshProcess(const std::string& how, const std::string& map, OneReading& reading) {
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string exe = BENCH_EXE, mode = "--read-once", howArg = how, mapArg = map;
    char* argv[] = {exe.data(), mode.data(), howArg.data(), mapArg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string answer;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        answer.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    std::size_t seen = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(answer.c_str(), "%lf %ld %zu %lf", &reading.seconds, &reading.pageFaults,
                       &seen, &reading.cpuSeconds) == 4;
}

// The one-minute load average.
double loadAverage() {
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

// Empties the page cache (root only), so the next reading is a cold one.
bool dropPageCache(benchmark::State& state) {
    sync();
    std::FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w");
    const bool written = f && std::fputs("1", f) >= 0;
    if (!f || std::fclose(f) != 0 || !written) {
        state.SkipWithError("cannot drop the page cache (needs root)");
        return false;
    }
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Each iteration: one cold map reading and one cold plain reading, each in a
// process of its own, taken in turn so both see the same machine. The time is
// the map reading's; the counters give the medians and their ratio.
void BM_ColdSingleReadAgainstPlainRead(benchmark::State& state) {
    const std::string map = mapToRead();
    const bool dropCaches = std::getenv("DORVIK_BENCH_DROP_CACHES") != nullptr;
    const double loadBefore = loadAverage();
    std::vector<double> traceMs, plainMs, traceCpuMs, plainCpuMs, traceFaults, plainFaults;
    for (auto _ : state) {
        OneReading trace, plain;
        if (dropCaches && !dropPageCache(state))
            return;
        if (!readInFreshProcess("trace", map, trace)) {
            state.SkipWithError("the reading process failed");
            return;
        }
        if (dropCaches && !dropPageCache(state))
            return;
        if (!readInFreshProcess("plain", map, plain)) {
            state.SkipWithError("the reading process failed");
            return;
        }
        state.SetIterationTime(trace.seconds);
        traceMs.push_back(trace.seconds * 1e3);
        plainMs.push_back(plain.seconds * 1e3);
        traceCpuMs.push_back(trace.cpuSeconds * 1e3);
        plainCpuMs.push_back(plain.cpuSeconds * 1e3);
        traceFaults.push_back(static_cast<double>(trace.pageFaults));
        plainFaults.push_back(static_cast<double>(plain.pageFaults));
    }
    const double t = median(traceMs), p = median(plainMs);
    state.counters["map_read_ms"] = t;
    state.counters["plain_read_ms"] = p;
    state.counters["ratio"] = p > 0 ? t / p : 0;
    const double tc = median(traceCpuMs), pc = median(plainCpuMs);
    state.counters["map_read_cpu_ms"] = tc;
    state.counters["plain_read_cpu_ms"] = pc;
    state.counters["cpu_ratio"] = pc > 0 ? tc / pc : 0;
    state.counters["map_read_faults"] = median(traceFaults);
    state.counters["plain_read_faults"] = median(plainFaults);
    char label[512];
    std::snprintf(label, sizeof label, "%s, %.1f MB, cache %s, load %.2f to %.2f", map.c_str(),
                  static_cast<double>(std::filesystem::file_size(map)) / 1e6,
                  dropCaches ? "cold" : "warm", loadBefore, loadAverage());
    state.SetLabel(label);
}
BENCHMARK(BM_ColdSingleReadAgainstPlainRead)
    ->UseManualTime()
    ->Iterations(41)
    ->Unit(benchmark::kMillisecond);

// A runtime directory of the benchmark's own, so no viewer of the user's is hit.
struct RuntimeDir {
    RuntimeDir() {
        char tmpl[] = "/tmp/dorvik-trace-bench-XXXXXX";
        path = mkdtemp(tmpl);
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeDir() { std::filesystem::remove_all(path); }
    std::string path;
};

void BM_TraceWithoutViewer(benchmark::State& state) {
    RuntimeDir dir;
    InitTrace(BENCH_EXE);
    for (auto _ : state)
        Trace("Send: 52 F0 22 C9 FE");
    platform::RunExitProcs();
}
BENCHMARK(BM_TraceWithoutViewer);

void BM_TraceWithViewer(benchmark::State& state) {
    RuntimeDir dir;
    platform::TraceWindowServer server;
    if (server.Listen(platform::TraceSocketPath()) !=
        platform::TraceWindowServer::ListenResult::Ok) {
        state.SkipWithError("cannot listen");
        return;
    }
    std::atomic<long> handled{0};
    std::thread viewer([&] {
        for (;;) {
            const int conn = server.Accept(std::chrono::milliseconds(-1));
            if (conn < 0)
                return;
            platform::TraceMessage message;
            if (platform::TraceWindowServer::ReadMessage(conn, message, std::chrono::seconds(5)) ==
                platform::TraceWindowServer::ReadResult::Ok)
                ++handled;
            platform::TraceWindowServer::Answer(conn);
            platform::TraceWindowServer::CloseConnection(conn);
        }
    });
    InitTrace(BENCH_EXE);
    for (auto _ : state)
        Trace("Send: 52 F0 22 C9 FE");
    platform::RunExitProcs();
    server.Stop();
    viewer.join();
    state.counters["handled"] = static_cast<double>(handled.load());
}
BENCHMARK(BM_TraceWithViewer);

// A viewer that has stopped (as under SIGSTOP): it listens and accepts nothing.
// Each iteration is one record to a viewer the sender has not met before.
void BM_TraceToStalledViewerFirstRecord(benchmark::State& state) {
    RuntimeDir dir;
    InitTrace(BENCH_EXE);
    for (auto _ : state) {
        platform::TraceWindowServer stalled; // a new socket each time
        if (stalled.Listen(platform::TraceSocketPath()) !=
            platform::TraceWindowServer::ListenResult::Ok) {
            state.SkipWithError("cannot listen");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        Trace("Send: 52 F0 22 C9 FE");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    platform::RunExitProcs();
}
BENCHMARK(BM_TraceToStalledViewerFirstRecord)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The records after the first one timed out, while the clock stands still.
void BM_TraceToStalledViewerAfterATimeOut(benchmark::State& state) {
    RuntimeDir dir;
    platform::TraceWindowServer stalled;
    if (stalled.Listen(platform::TraceSocketPath()) !=
        platform::TraceWindowServer::ListenResult::Ok) {
        state.SkipWithError("cannot listen");
        return;
    }
    ManualClock clock; // stands still: every record falls in the pause
    InitTrace(BENCH_EXE, {.pauseClock = &clock});
    Trace("the record that times out");
    for (auto _ : state)
        Trace("Send: 52 F0 22 C9 FE");
    platform::RunExitProcs();
}
BENCHMARK(BM_TraceToStalledViewerAfterATimeOut);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--read-once") == 0)
        return readOnce(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
