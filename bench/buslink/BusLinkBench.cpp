// Benchmarks of the bus link:
//  - CPU used by a blocking Transact that times out (the wait must not spin),
//  - round trip of Transact against gemsim on a pseudo-terminal,
//  - the same round trip with and without a capture of the port (goal: within 1.05x),
//  - the cost of one capture line,
//  - ExtractFrame throughput on a noisy byte stream.
#include "buslink/Frame.h"
#include "buslink/Telvane.h"
#include "platform/serial/PortCapture.h"
#include "tests/common/DialogRecorder.h"
#include "tests/common/GemSimProcess.h"
#include "tests/common/MemoryConverter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

namespace {

// User and system time of all the process's threads: a wait that sleeps adds almost nothing, one
// that spins adds about as much as the wall clock.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}
// The monotonic clock does not jump when the system time is set, so the difference of two readings
// is a true duration.
double wallSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Built anew for each exchange, because Transact leaves the answer in the message it was given.
// Len counts the three Data bytes set here, and TA is the address the benchmarks register.
TBusMessage ReadFlags() {
    TBusMessage m;
    m.TA = 0x52;
    m.Len = 3;
    m.Data[0] = 0x22;
    m.Data[1] = 0xC9;
    m.Data[2] = 0xFE;
    return m;
}

// A converter that never echoes: every Transact waits out its 0.864 s.
void BM_TransactTimeoutCpu(benchmark::State& state) {
    // The link keeps using both the dialogs and the converter, so they are declared first and
    // destroyed after it.
    DialogRecorder dialogs;
    MemoryConverter bus;
    bus.SetEcho(false);
    T_Telvane link(nullptr, {.openPort = bus.Opener(), .dialogs = &dialogs});
    link.SetTester(0xF0);
    link.RegisterModule(0x52);
    double cpu = 0, wall = 0;
    int result = 0;
    for (auto _ : state) {
        TBusMessage msg = ReadFlags();
        const double c0 = processCpuSeconds(), w0 = wallSeconds();
        link.Transact(msg, result);
        cpu += processCpuSeconds() - c0;
        wall += wallSeconds() - w0;
    }
    if (result != lrNoEcho)
        state.SkipWithError("expected lrNoEcho");
    state.counters["wall_s"] = wall / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
    // A ratio of the sums over all iterations: 8.64 ms of CPU in 0.864 s of waiting gives 1, a
    // wait that spins on one core nears 100.
    state.counters["cpu_percent"] = 100 * cpu / wall;
}
// The count is fixed because each iteration lasts 0.864 s, about 4.3 s for five; real time is
// reported, as CPU time would hide the wait.
BENCHMARK(BM_TransactTimeoutCpu)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TransactRoundTripGemSim(benchmark::State& state) {
    DialogRecorder dialogs;
    GemSimProcess sim(DORVIK_GEMSIM_PATH);
    if (!sim.Start({"--reply-delay", "20"})) {
        state.SkipWithError(sim.Error().toStdString().c_str());
        return;
    }
    // This link gets no opener of its own, so COM2 is pointed at the simulator's pseudo-terminal
    // through the environment, before SetPort chooses port 2.
    setenv("DORVIK_COM2", sim.PtyPath().toLocal8Bit().constData(), 1);
    T_Telvane link(nullptr, {.dialogs = &dialogs});
    link.SetTester(0xF0);
    link.SetPort(2);
    link.RegisterModule(0x52);
    int result = 0;
    // Diagnostic mode is entered once, ahead of the timed loop, so the round trips do not include
    // it.
    link.StartDiagnostic(0x52, result);
    if (result != lrOk) {
        state.SkipWithError("no diagnostic mode");
        return;
    }
    int failures = 0;
    double worst = 0;
    for (auto _ : state) {
        TBusMessage msg = ReadFlags();
        const double w0 = wallSeconds();
        link.Transact(msg, result);
        worst = std::max(worst, wallSeconds() - w0);
        failures += result != lrOk;
    }
    state.counters["failures"] = failures;
    state.counters["worst_ms"] = worst * 1000;
    link.StopDiagnostic(0x52, result);
    link.UnregisterModule(0x52);
    unsetenv("DORVIK_COM2");
}
BENCHMARK(BM_TransactRoundTripGemSim)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// Two links, each to a gemsim of its own, one of them recording its port into
// a capture file; their round trips taken in turn, so both see the same load.
void BM_TransactRoundTripCaptured(benchmark::State& state) {
    DialogRecorder dialogs;
    QTemporaryDir dir;
    GemSimProcess plainSim(DORVIK_GEMSIM_PATH), capturedSim(DORVIK_GEMSIM_PATH);
    if (!plainSim.Start({"--reply-delay", "20"}) || !capturedSim.Start({"--reply-delay", "20"})) {
        state.SkipWithError("gemsim did not start");
        return;
    }
    int captureFailures = 0;
    // Shared, since the opener keeps it too; the callback counts failures in a local declared
    // earlier, which therefore outlives the capture and the link.
    auto capture =
        std::make_shared<platform::PortCapture>(dir.filePath("bench.capture").toStdString(),
                                                [&](const std::string&) { ++captureFailures; });
    const auto devicePath = [](const GemSimProcess& sim) { return sim.PtyPath().toStdString(); };
    // The opener ignores the port name and opens its own simulator's terminal, so both links can
    // keep the same port number without the environment variable.
    T_Telvane plain(nullptr, {.openPort =
                                  [&](const std::string&) {
                                      return platform::OpenComPort(devicePath(plainSim));
                                  },
                              .dialogs = &dialogs});
    T_Telvane captured(nullptr, {.openPort = platform::CapturingOpener(
                                     [&](const std::string&) {
                                         return platform::OpenComPort(devicePath(capturedSim));
                                     },
                                     capture),
                                 .dialogs = &dialogs});
    int result = 0;
    for (T_Telvane* link : {&plain, &captured}) {
        link->SetTester(0xF0);
        link->RegisterModule(0x52);
        link->StartDiagnostic(0x52, result);
        if (result != lrOk) {
            state.SkipWithError("no diagnostic mode");
            return;
        }
    }
    int failures = 0;
    double plainSeconds = 0, capturedSeconds = 0;
    for (auto _ : state) {
        for (T_Telvane* link : {&plain, &captured}) {
            TBusMessage msg = ReadFlags();
            const double w0 = wallSeconds();
            link->Transact(msg, result);
            (link == &plain ? plainSeconds : capturedSeconds) += wallSeconds() - w0;
            failures += result != lrOk;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plain_ms"] = 1000 * plainSeconds / n;
    state.counters["captured_ms"] = 1000 * capturedSeconds / n;
    state.counters["ratio"] = capturedSeconds / plainSeconds;
    // Reported as 1 or 0 and does not fail the run: 20 ms plain against 20.8 ms captured is a
    // ratio of 1.04 and gives 1; 21.5 ms is 1.075 and gives 0.
    state.counters["goal_met"] = capturedSeconds <= 1.05 * plainSeconds;
    state.counters["failures"] = failures + captureFailures;
    for (T_Telvane* link : {&plain, &captured}) {
        link->StopDiagnostic(0x52, result);
        link->UnregisterModule(0x52);
    }
}
BENCHMARK(BM_TransactRoundTripCaptured)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One line of a capture: the time, the hex of a 12-byte frame, written to the file.
void BM_CaptureLine(benchmark::State& state) {
    QTemporaryDir dir;
    // No failure callback is given; the Writing check after the loop stands in for it, as a
    // capture that stopped would make the lines look cheap.
    platform::PortCapture capture(dir.filePath("lines.capture").toStdString(), nullptr);
    capture.PortOpened("COM2", "/dev/null", 10400);
    const std::uint8_t frame[12] = {0xB4, 0xF0, 0x52, 0x62, 0xC9, 0xFE,
                                    0x81, 0x40, 0x00, 0x00, 0x00, 0x00};
    for (auto _ : state)
        capture.Bytes('R', frame, 12, capture.Elapsed());
    if (!capture.Writing())
        state.SkipWithError("the capture stopped");
}
BENCHMARK(BM_CaptureLine)->Unit(benchmark::kMicrosecond);

// Valid frames with random noise between them.
void BM_ExtractFrameNoisyStream(benchmark::State& state) {
    // A fixed seed gives the same stream in every run, so results can be compared.
    std::mt19937 random(1);
    std::vector<std::uint8_t> stream;
    while (stream.size() < (1u << 20)) {
        TBusMessage m;
        m.TA = 0xF0;
        m.Len = static_cast<std::uint8_t>(random() % 9);
        for (auto& d : m.Data)
            d = static_cast<std::uint8_t>(random());
        std::uint8_t frame[buslink::MaxFrameLength];
        const int n = buslink::BuildFrame(m, 0x52, frame);
        stream.insert(stream.end(), frame, frame + n);
        // 0 to 3 noise bytes, so some frames follow each other directly.
        for (int k = static_cast<int>(random() % 4); k > 0; --k)
            stream.push_back(static_cast<std::uint8_t>(random()));
    }
    std::vector<std::uint8_t> buffer(buslink::TLinkCore::InBufferSize);
    std::int64_t frames = 0;
    for (auto _ : state) {
        // at counts the stream bytes already copied in, length the bytes waiting in the buffer.
        // ExtractFrame has to lower length as it consumes; with a full buffer and nothing
        // consumed, take would be 0 and the pass would never end.
        size_t at = 0;
        int length = 0;
        TBusMessage received;
        while (at < stream.size() || length > 4) {
            // Refill as a read would, never past the buffer.
            const size_t take =
                std::min(stream.size() - at, buffer.size() - static_cast<size_t>(length));
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), take,
                        buffer.begin() + length);
            at += take;
            length += static_cast<int>(take);
            buslink::TExtract r;
            // Drains the buffer before the next refill; results other than Frame add 0 but do not
            // stop the loop, only NoFrame does.
            while ((r = buslink::ExtractFrame(buffer.data(), length, received)) !=
                   buslink::TExtract::NoFrame)
                frames += r == buslink::TExtract::Frame;
            // With no bytes left to add, a partial tail can never become a frame.
            if (at >= stream.size())
                break;
        }
        benchmark::DoNotOptimize(received);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    state.counters["frames_per_pass"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExtractFrameNoisyStream)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt's timers and event loop need the application object, so it is made before any benchmark
    // and outlives them all.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
