// What recording a read costs as the history grows: the lookup of the last
// read line and the append of a new one, on a history of 1 KB and of 100 MB.
// Goal: the 100 MB figure within 2x of the 1 KB one (the cost does not grow
// with the file). Each recorded read differs from the last, so every
// iteration looks up and appends.
#include "app/ConfigHistory.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const std::string Port = "COM2 /dev/ttyUSB0";

// A history of about Bytes bytes: reads and writes as a test rig leaves them.
void writeHistory(const std::string& path, std::int64_t Bytes) {
    const std::string block =
        "2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00\n"
        "2026-12-16T10:15:03+01:00\twrite\tCOM2 /dev/ttyUSB0\t81 40 00 00 -> 83 40 00 00\tok\n"
        "2026-12-16T10:15:04+01:00\tread\tCOM2 /dev/ttyUSB0\t83 40 00 00 00\n";
    std::string chunk;
    while (chunk.size() < 1 << 20)
        chunk += block;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::int64_t left = Bytes;
    while (left > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, chunk.size()));
        std::fwrite(chunk.data(), 1, n, file);
        left -= static_cast<std::int64_t>(n);
    }
    std::fclose(file);
}

void BM_RecordReadOnHistoryOf(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("gem-history.log").toStdString();
    writeHistory(path, state.range(0));
    TConfigHistory history(path);
    std::uint8_t n = 0;
    for (auto _ : state) {
        if (!history.RecordRead(Port, {0x81, 0x40, 0, 0, ++n}))
            state.SkipWithError("the history could not be written");
    }
}
BENCHMARK(BM_RecordReadOnHistoryOf)
    ->Arg(1 << 10)
    ->Arg(100 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

} // namespace
