// Start-up cost of reading a link map, side by side with a plain line read of
// the same file, and the cost of one Trace call with and without a viewer.
//   DORVIK_BENCH_MAP=<file.map> picks the map to read (default: the map of
//   trace_tests, the biggest traced program of this build).
#include "platform/os/Clock.h"
#include "platform/os/ExitChain.h"
#include "platform/trace/TraceWindow.h"
#include "platform/trace/TraceWindowServer.h"
#include "tests/common/ManualClock.h"
#include "trace/Trace.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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
        lineList.ReadMapFile(map, unitNames);
        publicList.ReadMapFile1(map);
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
    platform::SetTraceWindowClock(clock);
    InitTrace(BENCH_EXE);
    Trace("the record that times out");
    for (auto _ : state)
        Trace("Send: 52 F0 22 C9 FE");
    platform::RunExitProcs();
    platform::SetTraceWindowClock(platform::SystemClock());
}
BENCHMARK(BM_TraceToStalledViewerAfterATimeOut);

} // namespace

BENCHMARK_MAIN();
