// What the window's start costs with the names file as users may leave it: a
// gem.dat of 1 KB and one of 5 MB on a single line. The start is the main
// window created (its names loaded), shown and painted once. Goal: the 5 MB
// figure within 1.2x of the 1 KB one (a line is cut at a length no row shows).
#include "app/Unit1.h"
#include "tests/common/DialogRecorder.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

void BM_StartWindowWithNamesFileOf(benchmark::State& state) {
    // No COM port of the machine is opened: every one names a missing device.
    for (int n = 1; n <= 4; ++n)
        qputenv(QStringLiteral("DORVIK_COM%1").arg(n).toLatin1(), "/nonexistent/dorvik-bench");
    QTemporaryDir dir;
    std::string names;
    if (state.range(0) <= 1024) {
        for (int i = 0; names.size() + 32 <= static_cast<std::size_t>(state.range(0)); ++i)
            names += "flag name number " + std::to_string(i) + "\r\n";
    } else {
        names.assign(static_cast<std::size_t>(state.range(0)), 'x');
    }
    {
        std::FILE* file = std::fopen(dir.filePath("gem.dat").toLocal8Bit().constData(), "wb");
        std::fwrite(names.data(), 1, names.size(), file);
        std::fclose(file);
    }
    const std::string exeName = dir.filePath("dorvik").toStdString();
    DialogRecorder dialogs;
    for (auto _ : state) {
        TForm1* form = nullptr;
        platform::CreateForm(form, platform::TPlatformParts{.dialogs = &dialogs, .exeName = exeName});
        form->show();
        benchmark::DoNotOptimize(form->grab());
        delete form;
    }
}
BENCHMARK(BM_StartWindowWithNamesFileOf)
    ->Arg(1 << 10)
    ->Arg(5 << 20)
    ->Unit(benchmark::kMillisecond);

} // namespace
