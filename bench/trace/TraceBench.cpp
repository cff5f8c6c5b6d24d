// Start-up cost of reading a link map, side by side with a plain line read of
// the same file, and the cost of one Trace call with and without a viewer.
//   DORVIK_BENCH_MAP=<file.map> picks the map to read (default: the map of
//   trace_tests, the biggest traced program of this build).
#include "platform/ExitChain.h"
#include "platform/TraceWindow.h"
#include "platform/TraceWindowServer.h"
#include "trace/Trace.h"

#include <benchmark/benchmark.h>

#include <atomic>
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
        UnitNames = new std::vector<std::string>{"prog"};
        TRangeList lineList, publicList;
        lineList.Add(new TRange);
        publicList.Add(new TRange1);
        lineList.ReadMapFile(map);
        publicList.ReadMapFile1(map);
        lines = static_cast<std::size_t>(lineList.Count());
        publics = static_cast<std::size_t>(publicList.Count());
        delete UnitNames;
        UnitNames = nullptr;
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

} // namespace

BENCHMARK_MAIN();
