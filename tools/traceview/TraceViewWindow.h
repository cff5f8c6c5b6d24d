#pragma once
// The viewer window: one row per record, newest at the bottom, with a
// filter box, a Follow switch (off: the view stays where the user reads),
// a clear button, saving the rows shown to a text file and opening such a
// file again. It keeps at most Keep() records, dropping the oldest.
// A record is answered as soon as it is taken, on a thread of its own (see
// RecordReceiver.h); the table hears of new rows at once after a quiet spell,
// and at most RefreshesPerSecond times a second.
#include "platform/trace/TraceWindowServer.h"
#include "tools/traceview/NewRecordsNotice.h"
#include "tools/traceview/TraceRow.h"

#include <QElapsedTimer>
#include <QMainWindow>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace platform {
class TraceWindowServer;
}

namespace traceview {

class RecordReceiver;
class TraceRowModel;

class TraceViewWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int RefreshesPerSecond = 25;

    // Takes over a listening server.
    explicit TraceViewWindow(platform::TraceWindowServer& server, QWidget* parent = nullptr);
    // Without a server: the records come through AddRow (on Windows, from the
    // window that receives WM_COPYDATA).
    explicit TraceViewWindow(QWidget* parent = nullptr);
    ~TraceViewWindow() override;

    void AddRow(const TraceRow& row);
    void AddMalformed(const std::string& why);
    // Shows the rows taken since the last refresh now (those the receiving
    // thread has answered included), as the refresh timer does.
    void ShowTaken();
    // Records held (taken ones not yet shown included), and all ever taken.
    int RowCount() const;
    long long ReceivedCount() const;
    int MalformedCount() const { return malformed_; }
    void SetKeep(int keep);
    int Keep() const;
    bool IsFollowing() const;
    void SetFollowing(bool follow);

    // The rows the filter lets through, in the columns shown (see TraceFile.h).
    bool SaveTo(const QString& fileName, QString* why);
    // The rows of a saved file in place of those held; on failure the rows stay.
    bool OpenFrom(const QString& fileName, QString* why);

private slots:
    void onClear();
    void onSave();
    void onOpen();

private:
    void takeReceived();
    void takeCells(const QStringList& cells);
    void scheduleRefresh();
    void widenColumnsFor(int firstShownRow);
    void updateStatus();
    // Tells a screen reader how many records came, when the notice is due.
    void announceNewRecords();

    platform::TraceWindowServer* server_ = nullptr;
    TraceRowModel* model_;
    QTableView* table_;
    QLineEdit* filterEdit_;
    QPushButton* follow_;
    QLabel* status_;
    QTimer* refresh_;
    QElapsedTimer sinceShown_; // since the table last heard of new rows
    NewRecordsNotice notice_;
    QElapsedTimer noticeClock_;
    QTimer* noticeDue_;
    int malformed_ = 0;
    std::string lastMalformed_;
    QString opened_; // the file whose rows are shown, if any
#ifndef _WIN32
    QObject* receiverWake_ = nullptr;          // watches the receiver: gone before it
    std::unique_ptr<RecordReceiver> receiver_; // last: stops first
#endif
};

} // namespace traceview
