// Every attribute and text read re-parses the packed entry; these measure
// what that costs for a list of the size the tool shows (24 rows), a full
// repaint of such a list at 100 % and on a 200 % screen (goal: 200 % within
// twice the time of 100 %), the repaint under a dark palette (goal: within
// 1.1 times a light one), and a screen reader's read of the 16 rows of the
// main window (goal: under 50 ms).
#include "checklist/CheckListAccessible.h"
#include "checklist/ChkList.h"

#include <QAccessible>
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

// The argument is the screen's scale in per cent.
static void BM_RepaintWholeList(benchmark::State& state) {
    const qreal ratio = state.range(0) / 100.0;
    TCheckListBox box;
    FillList(box.Items());
    box.SetIntegralHeight(false);
    box.resize(300, 24 * box.ItemHeight() + 4);
    QPixmap target(box.viewport()->size() * ratio);
    target.setDevicePixelRatio(ratio);
    for (auto _ : state)
        box.viewport()->render(&target);
}
BENCHMARK(BM_RepaintWholeList)->Arg(100)->Arg(150)->Arg(200);

// The same repaint at 100 % under a light and a dark palette (argument 0 or 1;
// goal: dark within 1.1 times light). Every third row is disabled (grey text),
// every row checked (the mark).
static void BM_RepaintWholeListPalette(benchmark::State& state) {
    TCheckListBox box;
    for (int i = 0; i < 24; ++i)
        box.Items().Add("1|configuration flag number " + std::to_string(i) + "|" +
                        (i % 3 ? "1" : "0") + "|0");
    QPalette palette = box.palette();
    if (state.range(0) == 1) {
        palette.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
        palette.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
        palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        palette.setColor(QPalette::Dark, QColor(0x23, 0x23, 0x23));
    }
    box.setPalette(palette);
    box.SetIntegralHeight(false);
    box.resize(300, 24 * box.ItemHeight() + 4);
    QPixmap target(box.viewport()->size());
    for (auto _ : state)
        box.viewport()->render(&target);
}
BENCHMARK(BM_RepaintWholeListPalette)->ArgName("dark")->Arg(0)->Arg(1);

// The repaint of 24 rows at 100 % when one row's name is a single line of
// 5 MB (argument 1) against the usual names (0): what a row cannot show is
// not laid out.
static void BM_RepaintWithALongName(benchmark::State& state) {
    TCheckListBox box;
    FillList(box.Items());
    if (state.range(0) == 1)
        box.Items().SetStrings(3, std::string(5 * 1024 * 1024, 'W'));
    box.SetIntegralHeight(false);
    box.resize(300, 24 * box.ItemHeight() + 4);
    QPixmap target(box.viewport()->size());
    for (auto _ : state)
        box.viewport()->render(&target);
}
BENCHMARK(BM_RepaintWithALongName)->ArgName("long")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Each iteration reads what a screen reader reads of every row: name, role,
// states and the action.
static void BM_AccessibleReadOf16Rows(benchmark::State& state) {
    InstallCheckListAccessibility();
    TCheckListBox box;
    for (int i = 0; i < 16; ++i)
        box.Items().Add("configuration flag number " + std::to_string(i));
    for (auto _ : state) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&box);
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* row = list->child(i);
            benchmark::DoNotOptimize(row->text(QAccessible::Name));
            benchmark::DoNotOptimize(row->role());
            benchmark::DoNotOptimize(row->state());
            benchmark::DoNotOptimize(row->actionInterface()->actionNames());
        }
    }
    QAccessible::removeFactory(CheckListAccessibleFactory);
}
BENCHMARK(BM_AccessibleReadOf16Rows)->Unit(benchmark::kMicrosecond);
