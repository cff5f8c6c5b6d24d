#pragma once
// The viewer window: one row per record, newest at the bottom, with a
// filter box, a clear button, saving the rows shown to a text file and
// opening such a file again.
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

    // The rows the filter lets through, in the columns shown (see TraceFile.h).
    bool SaveTo(const QString& fileName, QString* why);
    // The rows of a saved file in place of those held; on failure the rows stay.
    bool OpenFrom(const QString& fileName, QString* why);

private slots:
    void onConnection();
    void onClear();
    void onSave();
    void onOpen();

private:
    void updateStatus();
    void appendCells(const QStringList& cells);

    platform::TraceWindowServer& server_;
    QSocketNotifier* notifier_;
    QStandardItemModel* model_;
    QSortFilterProxyModel* filter_;
    QTableView* table_;
    QLineEdit* filterEdit_;
    QLabel* status_;
    int malformed_ = 0;
    std::string lastMalformed_;
    QString opened_; // the file whose rows are shown, if any
};

} // namespace traceview
