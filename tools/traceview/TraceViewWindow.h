#pragma once
// The viewer window: one row per record, newest at the bottom, with a
// filter box, a clear button and saving to a text file.
#include "platform/trace/TraceWindowServer.h"
#include "tools/traceview/TraceRow.h"

#include <QMainWindow>

class QLabel;
class QLineEdit;
class QSocketNotifier;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace traceview {

class TraceViewWindow : public QMainWindow {
    Q_OBJECT
public:
    // Takes over a listening server.
    explicit TraceViewWindow(platform::TraceWindowServer& server, QWidget* parent = nullptr);

    void AddRow(const TraceRow& row);
    void AddMalformed(const std::string& why);
    int RowCount() const;
    int MalformedCount() const { return malformed_; }

private slots:
    void onConnection();
    void onClear();
    void onSave();

private:
    void updateStatus();

    platform::TraceWindowServer& server_;
    QSocketNotifier* notifier_;
    QStandardItemModel* model_;
    QSortFilterProxyModel* filter_;
    QTableView* table_;
    QLineEdit* filterEdit_;
    QLabel* status_;
    int malformed_ = 0;
    std::string lastMalformed_;
};

} // namespace traceview
