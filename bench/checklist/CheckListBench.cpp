// Every attribute and text read re-parses the packed entry; these measure
// what that costs for a list of the size the tool shows (24 rows) and a
// full repaint of such a list.
#include "checklist/ChkList.h"

#include <QPixmap>
#include <benchmark/benchmark.h>

static void FillList(TCheckListStrings& items) {
    for (int i = 0; i < 24; ++i)
        items.Add("1|configuration flag number " + std::to_string(i) + "|1|" + std::to_string(i));
}

static void BM_ReadAllAttributes(benchmark::State& state) {
    TCheckListStrings items;
    FillList(items);
    for (auto _ : state)
        for (int i = 0; i < items.Count(); ++i) {
            benchmark::DoNotOptimize(items.State(i));
            benchmark::DoNotOptimize(items.ItemEnabled(i));
            benchmark::DoNotOptimize(items.Strings(i));
        }
}
BENCHMARK(BM_ReadAllAttributes);

static void BM_SetAllStates(benchmark::State& state) {
    TCheckListStrings items;
    FillList(items);
    for (auto _ : state)
        for (int i = 0; i < items.Count(); ++i)
            items.SetState(i, i % 2 ? csChecked : csUnchecked);
}
BENCHMARK(BM_SetAllStates);

static void BM_RepaintWholeList(benchmark::State& state) {
    TCheckListBox box;
    FillList(box.Items());
    box.SetIntegralHeight(false);
    box.resize(300, 24 * box.ItemHeight() + 4);
    QPixmap target(box.viewport()->size());
    for (auto _ : state)
        box.viewport()->render(&target);
}
BENCHMARK(BM_RepaintWholeList);
