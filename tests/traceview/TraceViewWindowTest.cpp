// The viewer window: records arriving through the socket become rows, newest
// at the bottom; the filter, clear and the malformed count.
#include "tools/traceview/TraceViewWindow.h"
#include "platform/trace/TraceWindow.h"
#include "platform/trace/TraceWindowServer.h"
#include "tests/common/TraceCatcher.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::vector<std::uint8_t> record(const std::string& location, const std::string& text) {
    std::string bytes(29, '\0');
    bytes += location + '\0' + text + '\0';
    std::vector<std::uint8_t> r(bytes.begin(), bytes.end());
    r[0] = static_cast<std::uint8_t>(r.size());
    r[8] = 42; // line
    r[28] = 1;
    return r;
}

// Records from another thread, as from another program, while this one runs
// the event loop until they are all answered.
void sendFromAnotherThread(const std::vector<std::vector<std::uint8_t>>& records) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (const auto& r : records) {
            platform::TraceWindow window = platform::TraceWindow::Find();
            window.SendCopyData(7, r.data(), static_cast<std::uint32_t>(r.size()));
        }
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    sender.join();
}

// A viewer's socket in a runtime folder of the test's own.
class TraceViewWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(server.Listen(platform::TraceSocketPath()),
                  platform::TraceWindowServer::ListenResult::Ok);
    }

    ScopedTraceRuntimeDir runtimeDir;
    platform::TraceWindowServer server;
};

TEST_F(TraceViewWindowTest, ShowsRecordsFiltersClearsAndCountsMalformedOnes) {
    traceview::TraceViewWindow window(server);
    auto* table = window.findChild<QTableView*>();
    auto* filter = window.findChild<QLineEdit*>();
    ASSERT_TRUE(table && filter);

    auto broken = record("Sym Unit1.cpp", "x");
    broken.pop_back(); // no NUL after the text
    sendFromAnotherThread({record("FormCreate Unit1.cpp", "Send: 52 F0 10"), broken,
                           record("Button1Click Unit1.cpp", "Rec: 52 F0 50")});
    window.ShowTaken();

    ASSERT_EQ(window.RowCount(), 2);
    EXPECT_EQ(window.MalformedCount(), 1);
    QAbstractItemModel* model = table->model();
    EXPECT_EQ(model->index(0, 1).data().toString(), "FormCreate");
    EXPECT_EQ(model->index(0, 2).data().toString(), "Unit1.cpp:42");
    EXPECT_EQ(model->index(1, 5).data().toString(), "Rec: 52 F0 50") << "newest at the bottom";

    filter->setText("rec:");
    EXPECT_EQ(model->rowCount(), 1);
    filter->clear();
    EXPECT_EQ(model->rowCount(), 2);

    for (auto* button : window.findChildren<QPushButton*>())
        if (button->text() == "Clear")
            button->click();
    EXPECT_EQ(window.RowCount(), 0);
}

// A sender is answered while the window is busy (here its own thread sends
// and runs no event loop); the records become rows in the order sent.
TEST_F(TraceViewWindowTest, AnswersEachRecordWhileTheWindowIsBusyAndKeepsTheirOrder) {
    traceview::TraceViewWindow window(server);
    constexpr int Records = 20;
    for (int i = 0; i < Records; ++i) {
        const auto r = record("Probe Unit1.cpp", "record " + std::to_string(i));
        // A generous bound: a record is only answered late under a loaded machine.
        platform::TraceWindow viewer =
            platform::TraceWindow::Find({.timeout = std::chrono::seconds(30)});
        ASSERT_TRUE(viewer.IsValid()) << i;
        viewer.SendCopyData(7, r.data(), static_cast<std::uint32_t>(r.size()));
    }
    window.ShowTaken();
    ASSERT_EQ(window.RowCount(), Records);
    QAbstractItemModel* model = window.findChild<QTableView*>()->model();
    for (int i = 0; i < Records; ++i)
        EXPECT_EQ(model->index(i, 5).data().toString().toStdString(), "record " + std::to_string(i));
}

// Records that come while the window only runs its event loop show without
// being asked for, batch after batch: the receiver wakes the window again
// after each take, and the buffers handed back and forth keep every record's
// bytes (a longer record first, then shorter ones into the reused space).
TEST_F(TraceViewWindowTest, RecordsShowByTheEventLoopAloneBatchAfterBatch) {
    traceview::TraceViewWindow window(server);
    QAbstractItemModel* model = window.findChild<QTableView*>()->model();
    const std::vector<std::string> texts{"Send: 52 F0 22 C9 FE " + std::string(150, 'x'), "a",
                                         "Rec: 52 F0 50", "b"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        sendFromAnotherThread({record("Probe Unit1.cpp", texts[i])});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (model->rowCount() < static_cast<int>(i) + 1 &&
               std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_EQ(model->rowCount(), static_cast<int>(i) + 1) << "record " << i;
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(model->index(static_cast<int>(i), 5).data().toString().toStdString(), texts[i]);
    EXPECT_EQ(window.MalformedCount(), 0);
}

TEST_F(TraceViewWindowTest, EachRecordShowsOnOneLineWithTimeSourceLineAndOffsetUncut) {
    traceview::TraceViewWindow window(server);
    auto* table = window.findChild<QTableView*>();
    ASSERT_TRUE(table);
    traceview::TraceRow row;
    const std::uint16_t time[8] = {2026, 12, 2, 15, 23, 56, 3, 803};
    std::copy(std::begin(time), std::end(time), row.UtcTime);
    row.Symbol = "TForm1::CheckListBox1DblClick(QObject*)";
    row.UnitFile = "TraceWindowServer.cpp";
    row.LineNumber = 12345;
    row.CodeOffset = 0xABCDEF01;
    row.Level = 1;
    row.MessageText = "Send: 52 F0 B1 01 55 00 00 00 00";
    window.AddRow(row);
    window.ShowTaken();

    EXPECT_FALSE(table->wordWrap()) << "a record is one line, never wrapped onto two";
    const QFontMetrics metrics = table->fontMetrics();
    QAbstractItemModel* model = table->model();
    for (int column : {0, 1, 2, 3, 4}) {
        const QString text = model->index(0, column).data().toString();
        EXPECT_GE(table->columnWidth(column), metrics.horizontalAdvance(text) + 8)
            << "column " << column << " cuts \"" << text.toStdString() << "\"";
    }
}

// What a user sends with a capture: the rows shown saved, and opened again in
// another viewer with the same cells, even texts with tabs and line breaks.
TEST_F(TraceViewWindowTest, SavesTheRowsShownAndOpensThemAgainInTheSameColumns) {
    traceview::TraceViewWindow window(server);
    auto* filter = window.findChild<QLineEdit*>();
    ASSERT_TRUE(filter);
    traceview::TraceRow row;
    const std::uint16_t time[8] = {2026, 12, 2, 16, 10, 15, 2, 123};
    std::copy(std::begin(time), std::end(time), row.UtcTime);
    row.UnitFile = "Unit1.cpp";
    // The second text holds a tab, a line break and a backslash.
    for (const char* text : {"Send: 52 F0 10", "Rec:\tF0\n52\\", "- Ok  ", "Rec: F0 52 50"}) {
        row.Symbol = std::string("TForm1::Handler") + std::to_string(row.LineNumber);
        row.MessageText = text;
        ++row.LineNumber;
        window.AddRow(row);
    }
    filter->setText("rec:");

    QTemporaryDir dir;
    const QString file = dir.filePath("trace.txt");
    QString why;
    ASSERT_TRUE(window.SaveTo(file, &why)) << why.toStdString();

    traceview::TraceViewWindow again(server);
    ASSERT_TRUE(again.OpenFrom(file, &why)) << why.toStdString();
    QAbstractItemModel* shown = window.findChild<QTableView*>()->model();
    QAbstractItemModel* opened = again.findChild<QTableView*>()->model();
    ASSERT_EQ(shown->rowCount(), 2);
    ASSERT_EQ(opened->rowCount(), 2) << "the rows the filter showed, no others";
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(opened->index(r, c).data().toString(), shown->index(r, c).data().toString())
                << r << "," << c;
    EXPECT_EQ(opened->index(0, 5).data().toString(), "Rec:\tF0\n52\\");
    EXPECT_EQ(opened->headerData(5, Qt::Horizontal).toString(), "Text");

    // A file that is not a saved trace is refused by line; the rows stay.
    QFile bad(dir.filePath("bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("Time\tSymbol\tSource\tOffset\tLevel\tText\na\tb\tc\n");
    bad.close();
    EXPECT_FALSE(again.OpenFrom(bad.fileName(), &why));
    EXPECT_EQ(why.toStdString().substr(0, 27), "line 2 has 3 cells, a trace");
    EXPECT_EQ(again.RowCount(), 2);
    EXPECT_FALSE(again.OpenFrom(dir.filePath("missing.txt"), &why));
    EXPECT_EQ(again.RowCount(), 2);
}

traceview::TraceRow textRow(const std::string& text) {
    traceview::TraceRow row;
    const std::uint16_t time[8] = {2026, 12, 3, 16, 14, 40, 5, 7};
    std::copy(std::begin(time), std::end(time), row.UtcTime);
    row.Symbol = "TForm1::Button1Click(QObject*)";
    row.UnitFile = "Unit1.cpp";
    row.LineNumber = 88;
    row.MessageText = text;
    return row;
}

QString statusText(const traceview::TraceViewWindow& window) {
    const auto* status = window.findChild<QLabel*>();
    return status ? status->text() : QString();
}

// A viewer left open keeps the newest records only, and its count says what
// the filter shows of what it holds.
TEST_F(TraceViewWindowTest, KeepsTheNewestRecordsAndCountsWhatTheFilterShows) {
    traceview::TraceViewWindow window(server);
    EXPECT_EQ(window.Keep(), 100000) << "the default cap";
    window.SetKeep(3);
    for (const char* text :
         {"Send: 52 F0 10", "Rec: 52 F0 50", "Send: 52 F0 22", "Rec: 52 F0 62", "Send: 52 F0 20"})
        window.AddRow(textRow(text));
    EXPECT_EQ(window.RowCount(), 3) << "taken rows beyond the cap are not held";
    window.ShowTaken();
    QAbstractItemModel* model = window.findChild<QTableView*>()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 5).data().toString(), "Send: 52 F0 22") << "the oldest dropped";
    EXPECT_EQ(model->index(2, 5).data().toString(), "Send: 52 F0 20");
    EXPECT_EQ(window.ReceivedCount(), 5);
    EXPECT_TRUE(statusText(window).startsWith("3 records, 2 oldest dropped (keeping 3)"))
        << statusText(window).toStdString();

    window.findChild<QLineEdit*>()->setText("rec:");
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(statusText(window).startsWith("1 of 3 records,"))
        << statusText(window).toStdString();
    // A new row that the filter lets through is counted at once, one that it
    // does not only in the rows held.
    window.AddRow(textRow("Rec: 52 F0 60"));
    window.AddRow(textRow("Send: 52 F0 3F"));
    window.ShowTaken();
    EXPECT_EQ(model->rowCount(), 1) << "the matching row that was shown is dropped with its age";
    EXPECT_TRUE(statusText(window).startsWith("1 of 3 records,"))
        << statusText(window).toStdString();
    window.SetKeep(10);
    window.findChild<QLineEdit*>()->clear();
    EXPECT_EQ(model->rowCount(), 3);
}

// Following, the newest row stays in view; scrolling up stops that, and the
// rows read stay in place while records arrive and the oldest are dropped.
TEST_F(TraceViewWindowTest, FollowsTheNewestRowUntilTheUserScrollsUp) {
    traceview::TraceViewWindow window(server);
    window.SetKeep(250);
    window.resize(800, 300);
    window.show();
    auto* table = window.findChild<QTableView*>();
    QScrollBar* scroll = table->verticalScrollBar();
    int next = 0;
    const auto add = [&](int count) {
        for (int i = 0; i < count; ++i)
            window.AddRow(textRow("record " + std::to_string(next++)));
        window.ShowTaken();
        QCoreApplication::processEvents();
    };
    add(200);
    EXPECT_TRUE(window.IsFollowing());
    EXPECT_GT(scroll->maximum(), 0);
    EXPECT_EQ(scroll->value(), scroll->maximum());

    scroll->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_FALSE(window.IsFollowing()) << "scrolling up is reading";
    scroll->setValue(100);
    const auto topText = [&] { return table->indexAt(QPoint(2, 2)).siblingAtColumn(5).data(); };
    EXPECT_EQ(topText().toString(), "record 100");
    add(100); // 300 taken: the 50 oldest go
    EXPECT_EQ(topText().toString(), "record 100") << "the row read stays at the top";
    EXPECT_LT(scroll->value(), scroll->maximum());

    window.SetFollowing(true);
    EXPECT_EQ(scroll->value(), scroll->maximum());
    add(10);
    EXPECT_EQ(scroll->value(), scroll->maximum());
}

// On a 1024-pixel screen the window opens with every button whole.
TEST_F(TraceViewWindowTest, OpensNarrowerThan1024PixelsWithEveryButtonWhole) {
    traceview::TraceViewWindow window(server);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_LE(window.width(), 1000);
    const auto buttons = window.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    for (const QPushButton* button : buttons) {
        const QRect inWindow(button->mapTo(&window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
        EXPECT_TRUE(window.rect().contains(inWindow)) << button->text().toStdString();
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
}

} // namespace
