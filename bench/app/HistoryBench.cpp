// What recording costs. A read as the history grows: the append of a new
// line, on a history of 1 KB and of 100 MB. Goal: the 100 MB figure within 2x
// of the 1 KB one (the cost does not grow with the file). Each recorded read
// differs from the last, so every iteration appends.
// A set's lines, the write written ahead and completed in place against the
// write appended whole once its outcome was known (as before): goal within
// 1.02x of a whole set, whose bus exchanges take about 0.5 s.
#include "app/ConfigHistory.h"
#include "buslink/GemProtocol.h"
#include "buslink/Request.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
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

// The history's work of one set: the read it is built on, the write, the
// read-back. Arg 0: the write line appended whole after the exchange; arg 1:
// written ahead as pending, its outcome written in place.
void BM_RecordSet(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("gem-history.log").toStdString();
    writeHistory(path, 1 << 10);
    TConfigHistory history(path);
    const bool ahead = state.range(0) == 1;
    std::uint8_t n = 0;
    for (auto _ : state) {
        const TReadFlags before{0x81, 0x40, 0, 0, ++n};
        const TReadFlags after{0x83, 0x40, 0, 0, n};
        TGemSession session;
        TBusMessage answer = TGemSession::ReadRequest();
        gem::SetService(answer, gem::PositiveAnswer(gem::ReadConfigService),
                        gem::ReadConfigAnswerLen);
        std::copy(before.begin(), before.end(), answer.Data + FirstFlagByte);
        session.AcceptRead(lrOk, answer);
        session.BuildWrite(TWrittenFlags{0x83, 0x40, 0, 0});
        const TBusMessage write = session.GemConfig;
        bool written;
        if (ahead) {
            written = history.RecordWriteAhead(Port, before, write);
            TWriteOutcome outcome = TWriteOutcome::Ok;
            written = history.RecordWriteAndReadBack(Port, before, write, session, outcome) && written;
        } else {
            written = history.RecordRead(Port, before) &&
                      history.RecordWrite(Port, WrittenPart(before), WrittenPart(after),
                                          TWriteOutcome::Ok) &&
                      history.RecordRead(Port, after);
        }
        if (!written)
            state.SkipWithError("the history could not be written");
    }
}
BENCHMARK(BM_RecordSet)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
