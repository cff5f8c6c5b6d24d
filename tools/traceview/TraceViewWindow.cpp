#include "tools/traceview/TraceViewWindow.h"

#include "platform/os/AnsiText.h"
#include "platform/os/WholeFile.h"
#include "tools/traceview/TraceFile.h"

#include <algorithm>
#include <utility>

#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace traceview {

namespace {
enum Column { ColTime, ColSymbol, ColSource, ColOffset, ColLevel, ColText, ColumnCount };

QString latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString localTime(const TraceRow& row) {
    const QDateTime utc(QDate(row.UtcTime[0], row.UtcTime[1], row.UtcTime[3]),
                        QTime(row.UtcTime[4], row.UtcTime[5], row.UtcTime[6], row.UtcTime[7]),
                        Qt::UTC);
    return utc.isValid() ? utc.toLocalTime().toString("yyyy-MM-dd HH:mm:ss.zzz")
                         : latin1(UtcText(row));
}
} // namespace

TraceViewWindow::TraceViewWindow(platform::TraceWindowServer& server, QWidget* parent)
    : QMainWindow(parent), server_(server) {
    setWindowTitle("Trace viewer");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* bar = new QHBoxLayout;
    filterEdit_ = new QLineEdit(central);
    filterEdit_->setPlaceholderText("Filter");
    filterEdit_->setClearButtonEnabled(true);
    auto* clear = new QPushButton("Clear", central);
    auto* open = new QPushButton("Open...", central);
    auto* save = new QPushButton("Save...", central);
    // Ctrl+O and Ctrl+S, named in the tool tips, which screen readers give as the description.
    open->setShortcut(QKeySequence::Open);
    open->setToolTip("Open a saved trace in place of the rows shown (" +
                     open->shortcut().toString(QKeySequence::NativeText) + ")");
    save->setShortcut(QKeySequence::Save);
    save->setToolTip("Save the rows shown to a text file (" +
                     save->shortcut().toString(QKeySequence::NativeText) + ")");
    filterEdit_->setAccessibleName("Filter");
    bar->addWidget(filterEdit_, 1);
    bar->addWidget(clear);
    bar->addWidget(open);
    bar->addWidget(save);
    layout->addLayout(bar);

    model_ = new QStandardItemModel(0, ColumnCount, this);
    model_->setHorizontalHeaderLabels(TraceColumns());
    filter_ = new QSortFilterProxyModel(this);
    filter_->setSourceModel(model_);
    filter_->setFilterKeyColumn(-1);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    table_ = new QTableView(central);
    table_->setModel(filter_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    // One line per record: cells elide instead of wrapping, rows keep one height.
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideMiddle);
    const QFontMetrics metrics = table_->fontMetrics();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    // Columns wide enough for their usual contents, so the line number and
    // the milliseconds are not cut off; the text takes the rest.
    const auto widthOf = [&](const char* sample) {
        return metrics.horizontalAdvance(QString::fromLatin1(sample)) + 16;
    };
    table_->setColumnWidth(ColTime, widthOf("0000-00-00 00:00:00.000"));
    table_->setColumnWidth(ColSymbol, widthOf("TForm1::CheckListBox1DblClick(QObject*)"));
    table_->setColumnWidth(ColSource, widthOf("Unit1.cpp:00000"));
    table_->setColumnWidth(ColOffset, widthOf("00000000"));
    table_->setColumnWidth(ColLevel, widthOf("Level"));
    table_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table_);
    setCentralWidget(central);
    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);
    resize(1100, 500);

    connect(filterEdit_, &QLineEdit::textChanged, filter_,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(clear, &QPushButton::clicked, this, &TraceViewWindow::onClear);
    connect(save, &QPushButton::clicked, this, &TraceViewWindow::onSave);
    connect(open, &QPushButton::clicked, this, &TraceViewWindow::onOpen);

    notifier_ = new QSocketNotifier(server_.ListenFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TraceViewWindow::onConnection);
    updateStatus();
}

void TraceViewWindow::onConnection() {
    const int conn = server_.Accept(std::chrono::milliseconds(0));
    if (conn < 0)
        return;
    platform::TraceMessage message;
    std::string why;
    // The sender writes its record at once; a short bound keeps the window alive.
    const auto result =
        platform::TraceWindowServer::ReadMessage(conn, message, std::chrono::seconds(1), &why);
    if (result == platform::TraceWindowServer::ReadResult::Ok) {
        TraceRow row;
        row.wParam = message.wParam;
        if (ParseRecord(message.data, message.cbData, row, why))
            AddRow(row);
        else
            AddMalformed(why);
    } else if (result == platform::TraceWindowServer::ReadResult::Malformed) {
        AddMalformed(why);
    }
    platform::TraceWindowServer::Answer(conn);
    platform::TraceWindowServer::CloseConnection(conn);
}

void TraceViewWindow::AddRow(const TraceRow& row) {
    appendCells({localTime(row), latin1(row.Symbol),
                 latin1(row.UnitFile) + ":" + QString::number(row.LineNumber),
                 QString("%1").arg(row.CodeOffset, 8, 16, QChar('0')).toUpper(),
                 QString::number(row.Level), latin1(row.MessageText)});
}

void TraceViewWindow::appendCells(const QStringList& cells) {
    QList<QStandardItem*> items;
    for (const QString& cell : cells)
        items << new QStandardItem(cell);
    items[ColSymbol]->setToolTip(items[ColSymbol]->text()); // the whole of an elided cell
    items[ColText]->setToolTip(items[ColText]->text());
    // The symbol and source columns grow to what arrives, up to a limit, so a
    // long unit name does not hide the line number.
    const QFontMetrics metrics = table_->fontMetrics();
    for (const auto& [column, limit] : {std::pair{ColSymbol, 420}, std::pair{ColSource, 320}}) {
        const int wanted = std::min(limit, metrics.horizontalAdvance(items[column]->text()) + 16);
        if (wanted > table_->columnWidth(column))
            table_->setColumnWidth(column, wanted);
    }
    model_->appendRow(items);
    table_->scrollToBottom();
    updateStatus();
}

void TraceViewWindow::AddMalformed(const std::string& why) {
    ++malformed_;
    lastMalformed_ = why;
    updateStatus();
}

int TraceViewWindow::RowCount() const {
    return model_->rowCount();
}

void TraceViewWindow::onClear() {
    model_->removeRows(0, model_->rowCount());
    opened_.clear();
    updateStatus();
}

bool TraceViewWindow::SaveTo(const QString& fileName, QString* why) {
    std::vector<QStringList> rows;
    for (int r = 0; r < filter_->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells << filter_->index(r, c).data().toString();
        rows.push_back(cells);
    }
    std::string error;
    // Whole or not at all: an old file of that name stays as it was on failure.
    if (platform::WriteWholeFile(platform::ToFileName(fileName), TraceFileText(rows).toStdString(),
                                 &error))
        return true;
    if (why)
        *why = QString::fromStdString(error);
    return false;
}

bool TraceViewWindow::OpenFrom(const QString& fileName, QString* why) {
    std::string bytes, error;
    if (!platform::ReadWholeFile(platform::ToFileName(fileName), bytes, &error)) {
        if (why)
            *why = QString::fromStdString(error);
        return false;
    }
    QString parseWhy;
    const auto rows = ParseTraceFile(QByteArray::fromStdString(bytes), parseWhy);
    if (!rows) {
        if (why)
            *why = parseWhy;
        return false;
    }
    model_->removeRows(0, model_->rowCount());
    for (const QStringList& row : *rows)
        appendCells(row);
    opened_ = fileName;
    updateStatus();
    return true;
}

void TraceViewWindow::onSave() {
    const QString name =
        QFileDialog::getSaveFileName(this, "Save trace", "trace.txt", "Text files (*.txt)");
    if (name.isEmpty())
        return;
    QString why;
    if (!SaveTo(name, &why))
        QMessageBox::warning(this, windowTitle(),
                             "Could not save the trace to " + name + ": " + why);
}

void TraceViewWindow::onOpen() {
    if (model_->rowCount() > 0) {
        // The rows held would be lost: offer to save them first.
        const auto answer = QMessageBox::question(
            this, windowTitle(),
            QString("Opening a saved trace replaces the %1 records held. Save them first?")
                .arg(model_->rowCount()),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Save) {
            const QString name =
                QFileDialog::getSaveFileName(this, "Save trace", "trace.txt", "Text files (*.txt)");
            if (name.isEmpty())
                return;
            QString why;
            if (!SaveTo(name, &why)) {
                QMessageBox::warning(this, windowTitle(),
                                     "Could not save the trace to " + name + ": " + why);
                return;
            }
        }
    }
    const QString name = QFileDialog::getOpenFileName(this, "Open trace", QString(),
                                                      "Text files (*.txt);;All files (*)");
    if (name.isEmpty())
        return;
    QString why;
    if (!OpenFrom(name, &why))
        QMessageBox::warning(this, windowTitle(), "Could not open the trace " + name + ": " + why);
}

void TraceViewWindow::updateStatus() {
    QString text = QString("%1 records").arg(model_->rowCount());
    if (!opened_.isEmpty())
        text += " (opened from " + opened_ + ")";
    if (malformed_)
        text += QString(", %1 malformed (last: %2)")
                    .arg(malformed_)
                    .arg(QString::fromStdString(lastMalformed_));
    text += "  -  listening at " + QString::fromLocal8Bit(server_.Path().c_str());
    status_->setText(text);
}

} // namespace traceview
