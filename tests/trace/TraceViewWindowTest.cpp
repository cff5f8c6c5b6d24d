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
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <atomic>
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

// The window answers on the GUI thread, so records come from another thread
// while this one runs the event loop until they are all handled.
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

TEST(TraceViewWindow, ShowsRecordsFiltersClearsAndCountsMalformedOnes) {
    ScopedTraceRuntimeDir runtimeDir;
    platform::TraceWindowServer server;
    ASSERT_EQ(server.Listen(platform::TraceSocketPath()),
              platform::TraceWindowServer::ListenResult::Ok);
    traceview::TraceViewWindow window(server);
    auto* table = window.findChild<QTableView*>();
    auto* filter = window.findChild<QLineEdit*>();
    ASSERT_TRUE(table && filter);

    auto broken = record("Sym Unit1.cpp", "x");
    broken.pop_back(); // no NUL after the text
    sendFromAnotherThread({record("FormCreate Unit1.cpp", "Send: 52 F0 10"), broken,
                           record("Button1Click Unit1.cpp", "Rec: 52 F0 50")});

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

TEST(TraceViewWindow, EachRecordShowsOnOneLineWithTimeSourceLineAndOffsetUncut) {
    ScopedTraceRuntimeDir runtimeDir;
    platform::TraceWindowServer server;
    ASSERT_EQ(server.Listen(platform::TraceSocketPath()),
              platform::TraceWindowServer::ListenResult::Ok);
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

    EXPECT_FALSE(table->wordWrap()) << "a record is one line, never wrapped onto two";
    const QFontMetrics metrics = table->fontMetrics();
    QAbstractItemModel* model = table->model();
    for (int column : {0, 1, 2, 3, 4}) {
        const QString text = model->index(0, column).data().toString();
        EXPECT_GE(table->columnWidth(column), metrics.horizontalAdvance(text) + 8)
            << "column " << column << " cuts \"" << text.toStdString() << "\"";
    }
}

} // namespace
