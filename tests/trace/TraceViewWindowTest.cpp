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
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

// Drives a viewer window through its socket and through AddRow, and reads the result back from the
// table's model. A message is 29 header bytes, then location and text, each closed by a NUL, with
// the total length in byte 0, so the helper suits messages below 256 bytes. Another thread sends
// them while the GUI thread handles them. Each test has the server listen first, then builds the
// window on that server.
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
    // Written by the sender thread and polled by this one, hence atomic.
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (const auto& r : records) {
            platform::TraceWindow window = platform::TraceWindow::Find();
            window.SendCopyData(7, r.data(), static_cast<std::uint32_t>(r.size()));
        }
        done = true;
    });
    // Joining at once would block the thread that has to answer, and the sender would wait on it.
    // Setting done posts no event, so the loop has to keep coming back to check the flag.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    sender.join();
}

TEST(TraceViewWindow, ShowsRecordsFiltersClearsAndCountsMalformedOnes) {
    // Declared first, so it is in place before the socket path is asked for and is destroyed last,
    // after the window and the server.
    ScopedTraceRuntimeDir runtimeDir;
    platform::TraceWindowServer server;
    ASSERT_EQ(server.Listen(platform::TraceSocketPath()),
              platform::TraceWindowServer::ListenResult::Ok);
    traceview::TraceViewWindow window(server);
    auto* table = window.findChild<QTableView*>();
    auto* filter = window.findChild<QLineEdit*>();
    ASSERT_TRUE(table && filter);

    // 29 header bytes, 13 of location, 1 of text and 2 NULs make 45. Byte 0 keeps that 45 after
    // the last byte is dropped, so the length no longer matches either.
    auto broken = record("Sym Unit1.cpp", "x");
    broken.pop_back(); // no NUL after the text
    sendFromAnotherThread({record("FormCreate Unit1.cpp", "Send: 52 F0 10"), broken,
                           record("Button1Click Unit1.cpp", "Rec: 52 F0 50")});
    // Brings the records taken so far into the table; the model is read only after this.
    window.ShowTaken();

    ASSERT_EQ(window.RowCount(), 2);
    EXPECT_EQ(window.MalformedCount(), 1);
    QAbstractItemModel* model = table->model();
    // The location is split at its blank: the symbol goes to column 1, the file to column 2,
    // joined there with the 42 from byte 8.
    EXPECT_EQ(model->index(0, 1).data().toString(), "FormCreate");
    EXPECT_EQ(model->index(0, 2).data().toString(), "Unit1.cpp:42");
    EXPECT_EQ(model->index(1, 5).data().toString(), "Rec: 52 F0 50") << "newest at the bottom";

    // Lower case on purpose: it has to match "Rec:" whatever the case. The row count must follow
    // at once, without a turn of the event loop.
    filter->setText("rec:");
    EXPECT_EQ(model->rowCount(), 1);
    filter->clear();
    EXPECT_EQ(model->rowCount(), 2);

    // The button is found by its label. If none is called "Clear", nothing is clicked and the
    // count below stays at 2, which fails the test.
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
    // Wide values for the columns measured below: a long signature, a five-digit line and an
    // offset of eight hex digits.
    row.Symbol = "TForm1::CheckListBox1DblClick(QObject*)";
    row.UnitFile = "TraceWindowServer.cpp";
    row.LineNumber = 12345;
    row.CodeOffset = 0xABCDEF01;
    row.Level = 1;
    row.MessageText = "Send: 52 F0 B1 01 55 00 00 00 00";
    window.AddRow(row);
    window.ShowTaken();

    EXPECT_FALSE(table->wordWrap()) << "a record is one line, never wrapped onto two";
    // Measured in the table's own font, so the check holds for whatever font the platform
    // supplies.
    const QFontMetrics metrics = table->fontMetrics();
    QAbstractItemModel* model = table->model();
    for (int column : {0, 1, 2, 3, 4}) {
        const QString text = model->index(0, column).data().toString();
        // Eight pixels must be left beside the text: one 200 pixels wide needs a column of at
        // least 208. Column 5, the message text, is not measured.
        EXPECT_GE(table->columnWidth(column), metrics.horizontalAdvance(text) + 8)
            << "column " << column << " cuts \"" << text.toStdString() << "\"";
    }
}

// What a user sends with a capture: the rows shown saved, and opened again in
// another viewer with the same cells, even texts with tabs and line breaks.
TEST(TraceViewWindow, SavesTheRowsShownAndOpensThemAgainInTheSameColumns) {
    ScopedTraceRuntimeDir runtimeDir;
    platform::TraceWindowServer server;
    ASSERT_EQ(server.Listen(platform::TraceSocketPath()),
              platform::TraceWindowServer::ListenResult::Ok);
    traceview::TraceViewWindow window(server);
    auto* filter = window.findChild<QLineEdit*>();
    ASSERT_TRUE(filter);
    traceview::TraceRow row;
    const std::uint16_t time[8] = {2026, 12, 2, 16, 10, 15, 2, 123};
    std::copy(std::begin(time), std::end(time), row.UtcTime);
    row.UnitFile = "Unit1.cpp";
    // The second text holds a tab, a line break and a backslash.
    for (const char* text : {"Send: 52 F0 10", "Rec:\tF0\n52\\", "- Ok  ", "Rec: F0 52 50"}) {
        // The number differs from row to row, so the cell comparison below also notices rows that
        // were swapped or mixed up.
        row.Symbol = std::string("TForm1::Handler") + std::to_string(row.LineNumber);
        row.MessageText = text;
        ++row.LineNumber;
        window.AddRow(row);
    }
    // Lets the second and fourth of the four rows through. ShowTaken is not called here, so
    // filtering and saving must work on rows just added.
    filter->setText("rec:");

    QTemporaryDir dir;
    const QString file = dir.filePath("trace.txt");
    QString why;
    ASSERT_TRUE(window.SaveTo(file, &why)) << why.toStdString();

    // Shares the server but gets no rows from it; what it holds comes from the file alone.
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
    // Comparing the two windows would miss a text damaged the same way in both, so this one is
    // checked against the original.
    EXPECT_EQ(opened->index(0, 5).data().toString(), "Rec:\tF0\n52\\");
    EXPECT_EQ(opened->headerData(5, Qt::Horizontal).toString(), "Text");

    // A file that is not a saved trace is refused by line; the rows stay.
    QFile bad(dir.filePath("bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("Time\tSymbol\tSource\tOffset\tLevel\tText\na\tb\tc\n");
    // Closing writes out the buffered text before OpenFrom reads the file.
    bad.close();
    EXPECT_FALSE(again.OpenFrom(bad.fileName(), &why));
    // Only the first 27 characters are compared; the rest of the message may change freely.
    EXPECT_EQ(why.toStdString().substr(0, 27), "line 2 has 3 cells, a trace");
    EXPECT_EQ(again.RowCount(), 2);
    EXPECT_FALSE(again.OpenFrom(dir.filePath("missing.txt"), &why));
    EXPECT_EQ(again.RowCount(), 2);
}

} // namespace
