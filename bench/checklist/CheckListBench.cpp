// Every attribute and text read re-parses the packed entry; these measure
// what that costs for a list of the size the tool shows (24 rows), a full
// repaint of such a list, shown at 300 x 412 as the tool shows it, at 100 %,
// 150 % and 200 % (goal: 200 % within twice the time of 100 %, as the ratio
// of the CPU times of both taken in turn in one run), and a screen reader's
// read of the 16 rows of the main window (goal: under 50 ms), and the repaint
// under a dark palette (goal: within 1.1 times a light one).
//
// The repaints are timed in CPU time (wall time moves with the machine's
// load), in 50 repetitions of at least 0.5 s. The _cv line gives the spread
// of single repetitions; the _ci95 line the half width of the 95 % interval
// of the mean over all of them, relative to it: the spread of the figures
// reported, which should stay under 5 % (more repetitions narrow it).
#include "checklist/CheckListAccessible.h"
#include "checklist/ChkList.h"

#include <QAccessible>
#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <numeric>
#include <vector>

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

constexpr int ShownWidth = 300, ShownHeight = 412; // 24 rows of 17 pixels and the frame
constexpr int Repetitions = 50;
constexpr double MinSecondsPerRepetition = 0.5;

// The list of 24 rows as the window shows it: a shown widget of 300 x 412,
// its viewport laid out inside the frame. False, with the reason set on
// state, when the box did not come up at that size.
static bool ShowList(TCheckListBox& box, benchmark::State& state) {
    FillList(box.Items());
    box.SetIntegralHeight(false);
    box.resize(ShownWidth, ShownHeight);
    box.show();
    QApplication::processEvents();
    if (!box.isVisible() || box.width() != ShownWidth || box.height() != ShownHeight) {
        state.SkipWithError("the list is not shown at 300 x 412");
        return false;
    }
    state.counters["viewport_w"] = box.viewport()->width();
    state.counters["viewport_h"] = box.viewport()->height();
    return true;
}

static QPixmap TargetFor(const TCheckListBox& box, qreal ratio) {
    QPixmap target(box.viewport()->size() * ratio);
    target.setDevicePixelRatio(ratio);
    return target;
}

// Half the width of the 95 % interval of the mean, relative to the mean.
static double MeanInterval95(const std::vector<double>& v) {
    if (v.size() < 2)
        return 0;
    const double n = static_cast<double>(v.size());
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / n;
    double squares = 0;
    for (double x : v)
        squares += (x - mean) * (x - mean);
    const double stddev = std::sqrt(squares / (n - 1));
    return mean != 0 ? 1.96 * stddev / std::sqrt(n) / mean : 0;
}

static double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Each iteration repaints the whole list at 100 %, 150 % and 200 % in turn,
// so all three see the same machine; the counters are the CPU time of one
// repaint at each scale (microseconds) and the goal's ratio of 200 % to 100 %.
static void BM_RepaintWholeList(benchmark::State& state) {
    TCheckListBox box;
    if (!ShowList(box, state))
        return;
    constexpr qreal Scales[] = {1.0, 1.5, 2.0};
    QPixmap targets[] = {TargetFor(box, Scales[0]), TargetFor(box, Scales[1]),
                         TargetFor(box, Scales[2])};
    double cpu[3] = {};
    for (auto _ : state)
        for (int i = 0; i < 3; ++i) {
            const double start = ThreadCpuSeconds();
            box.viewport()->render(&targets[i]);
            cpu[i] += ThreadCpuSeconds() - start;
        }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_us_100"] = cpu[0] / n * 1e6;
    state.counters["cpu_us_150"] = cpu[1] / n * 1e6;
    state.counters["cpu_us_200"] = cpu[2] / n * 1e6;
    state.counters["ratio_200_to_100"] = cpu[0] > 0 ? cpu[2] / cpu[0] : 0;
}
BENCHMARK(BM_RepaintWholeList)
    ->MinTime(MinSecondsPerRepetition)
    ->ComputeStatistics("ci95", MeanInterval95, benchmark::kPercentage)
    ->Repetitions(Repetitions)
    ->ReportAggregatesOnly(true);

// The same repaint at 100 % under a light, a dark and a light high-contrast
// palette (argument 0, 1 or 2; goal: dark and high contrast within 1.1 times
// light). Every third row is disabled (grey text), every row checked (the
// mark). The high-contrast one is that of the Adwaita-HighContrast style: its
// button shadow hardly differs from its window, so grey text and marks are
// lifted to 3 : 1.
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
    } else if (state.range(0) == 2) {
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xC0, 0xC0, 0xC0));
        palette.setColor(QPalette::Button, QColor(0xFD, 0xFD, 0xFD));
        palette.setColor(QPalette::Dark, QColor(0xD8, 0xD8, 0xD8));
    }
    box.setPalette(palette);
    box.SetIntegralHeight(false);
    box.resize(300, 24 * box.ItemHeight() + 4);
    QPixmap target(box.viewport()->size());
    for (auto _ : state)
        box.viewport()->render(&target);
}
BENCHMARK(BM_RepaintWholeListPalette)->ArgName("scheme")->Arg(0)->Arg(1)->Arg(2);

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
