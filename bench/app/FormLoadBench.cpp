// What opening a window costs: its components created, its form description
// parsed and applied (properties, list properties, events bound to the form's
// handlers) and its OnCreate run, for the main window and the flag names
// editor. Offscreen, message boxes recorded.
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "tests/common/DialogRecorder.h"

#include <benchmark/benchmark.h>

static void BM_OpenMainWindow(benchmark::State& state) {
    DialogRecorder dialogs;
    for (auto _ : state) {
        TForm1* form = nullptr;
        platform::CreateForm(form, platform::TPlatformParts{.dialogs = &dialogs});
        delete form;
    }
}
BENCHMARK(BM_OpenMainWindow)->Unit(benchmark::kMicrosecond);

static void BM_OpenFlagNamesEditor(benchmark::State& state) {
    for (auto _ : state) {
        TForm2* form = nullptr;
        platform::CreateForm(form);
        delete form;
    }
}
BENCHMARK(BM_OpenFlagNamesEditor)->Unit(benchmark::kMicrosecond);
