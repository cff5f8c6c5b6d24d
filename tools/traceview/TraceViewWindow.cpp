#include "tools/traceview/TraceViewWindow.h"

#include "platform/forms/ScreenPlacement.h"
#include "platform/os/AnsiText.h"
#include "platform/os/WholeFile.h"
#include "platform/widgets/Announcer.h"
#ifndef _WIN32
#include "tools/traceview/RecordReceiver.h"
#endif
#include "tools/traceview/TraceFile.h"
#include "tools/traceview/TraceRowModel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include <QAbstractSlider>
#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace traceview {

namespace {
// These are the model's column numbers, so the order must be that of the cells AddRow() builds.
enum Column { ColTime, ColSymbol, ColSource, ColOffset, ColLevel, ColText, ColumnCount };

// The default width: what a 1024-pixel screen leaves beside a window frame.
constexpr int DefaultWidth = 1000;
constexpr int RefreshInterval = 1000 / TraceViewWindow::RefreshesPerSecond; // ms
// New rows whose symbol and source widths are looked at in one refresh.
constexpr int RowsMeasuredPerRefresh = 200;

// The local time of a record. The conversion to local time is made once a
// second of the records: the milliseconds are added to the second's text.
QString localTime(const TraceRow& row) {
    static std::array<std::uint16_t, 6> lastSecond{};
    static QString lastText;
    const std::array<std::uint16_t, 6> second{row.UtcTime[0], row.UtcTime[1], row.UtcTime[3],
                                              row.UtcTime[4], row.UtcTime[5], row.UtcTime[6]};
    if (second != lastSecond || lastText.isEmpty()) {
        const QDateTime utc(QDate(second[0], second[1], second[2]),
                            QTime(second[3], second[4], second[5]), Qt::UTC);
        if (!utc.isValid() || row.UtcTime[7] > 999)
            return platform::FromAnsi(UtcText(row));
        lastSecond = second;
        lastText = utc.toLocalTime().toString("yyyy-MM-dd HH:mm:ss.");
    }
    return lastText + QString::number(row.UtcTime[7]).rightJustified(3, QChar('0'));
}

// A text is cut at its end: its start ("Send: 52 F0 ...", the flag bytes)
// stays in view.
class ElideAtEndDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The view passes in its own mode, ElideMiddle, so it is replaced here for the one column
        // that uses this delegate.
        option->textElideMode = Qt::ElideRight;
    }
};
} // namespace

TraceViewWindow::TraceViewWindow(platform::TraceWindowServer& server, QWidget* parent)
    : TraceViewWindow(parent) {
    server_ = &server;
#ifndef _WIN32
    receiver_ = std::make_unique<RecordReceiver>(server);
    if (receiver_->WakeFd() >= 0) {
        auto* wake = new QSocketNotifier(receiver_->WakeFd(), QSocketNotifier::Read, this);
        connect(wake, &QSocketNotifier::activated, this, &TraceViewWindow::takeReceived);
        receiverWake_ = wake;
    } else {
        // Without its pipe (no descriptor left) the receiver is looked at each refresh.
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, &TraceViewWindow::takeReceived);
        poll->start(RefreshInterval);
        receiverWake_ = poll;
    }
#endif
    updateStatus();
}

TraceViewWindow::TraceViewWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Trace viewer");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* bar = new QHBoxLayout;
    filterEdit_ = new QLineEdit(central);
    filterEdit_->setPlaceholderText("Filter");
    filterEdit_->setClearButtonEnabled(true);
    filterEdit_->setMinimumWidth(120);
    follow_ = new QPushButton("&Follow", central);
    follow_->setCheckable(true);
    follow_->setChecked(true);
    follow_->setAccessibleName("Follow");
    follow_->setToolTip("Keep the newest record in view; off, the rows stay where you read "
                        "while records arrive (Alt+F)");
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
    bar->addWidget(follow_);
    bar->addWidget(clear);
    bar->addWidget(open);
    bar->addWidget(save);
    layout->addLayout(bar);

    model_ = new TraceRowModel(this);
    table_ = new QTableView(central);
    table_->setModel(model_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows: a drop of the oldest rows moves the view by whole rows too.
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table_->verticalHeader()->hide();
    // One line per record: cells elide instead of wrapping, rows keep one height.
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setItemDelegateForColumn(ColText, new ElideAtEndDelegate(table_));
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
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(status_, 1);
    int width = DefaultWidth;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width());
    resize(width, 500);
    // Its status line and the bytes' column stay on screen: on a small or
    // scaled screen the window opens inside the available area, title bar
    // included, and smaller where it must.
    platform::KeepOnScreenWhenShown(this);

    refresh_ = new QTimer(this);
    refresh_->setSingleShot(true);
    refresh_->setInterval(RefreshInterval);
    connect(refresh_, &QTimer::timeout, this, &TraceViewWindow::ShowTaken);

    connect(filterEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        ShowTaken();
        model_->SetFilter(text);
        if (IsFollowing())
            table_->scrollToBottom();
        updateStatus();
    });
    connect(follow_, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            table_->scrollToBottom();
    });
    // Scrolling up by hand is reading: the view stops following.
    QScrollBar* vertical = table_->verticalScrollBar();
    connect(vertical, &QAbstractSlider::actionTriggered, this, [this, vertical](int action) {
        if (action != QAbstractSlider::SliderNoAction &&
            vertical->sliderPosition() < vertical->maximum())
            SetFollowing(false);
    });
    connect(clear, &QPushButton::clicked, this, &TraceViewWindow::onClear);
    connect(save, &QPushButton::clicked, this, &TraceViewWindow::onSave);
    connect(open, &QPushButton::clicked, this, &TraceViewWindow::onOpen);
    // Ctrl+Q closes the viewer, as in other Qt programs.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    noticeDue_ = new QTimer(this);
    noticeDue_->setSingleShot(true);
    connect(noticeDue_, &QTimer::timeout, this, &TraceViewWindow::announceNewRecords);
    noticeClock_.start();
    updateStatus();
    sinceShown_.start();
}

void TraceViewWindow::announceNewRecords() {
    // Heard in the viewer only: records that come while the user works in
    // another window would talk over what the screen reader reads there.
    if (!isActiveWindow()) {
        notice_.Forget();
        return;
    }
    if (const auto text = notice_.Take(noticeClock_.elapsed()))
        platform::Announce(table_, *text);
    else if (const long long wait = notice_.WaitMs(noticeClock_.elapsed());
             wait >= 0 && !noticeDue_->isActive())
        noticeDue_->start(static_cast<int>(wait));
}

TraceViewWindow::~TraceViewWindow() {
#ifndef _WIN32
    delete receiverWake_;
    receiver_.reset();
#endif
}

// The records the receiving thread has taken and answered, in their order.
void TraceViewWindow::takeReceived() {
#ifndef _WIN32
    if (!receiver_)
        return;
    const ReceivedRecords& received = receiver_->TakeAll();
    for (const ReceivedRecords::Record& record : received.records) {
        if (record.result == platform::TraceWindowServer::ReadResult::Ok) {
            TraceRow row;
            row.wParam = record.wParam;
            std::string why;
            if (ParseRecord(received.BytesOf(record), record.cbData, row, why))
                AddRow(row);
            else
                AddMalformed(why);
        } else {
            AddMalformed(record.why);
        }
    }
#endif
}

void TraceViewWindow::AddRow(const TraceRow& row) {
    takeCells({localTime(row), platform::FromAnsi(row.Symbol),
               platform::FromAnsi(row.UnitFile) + ":" + QString::number(row.LineNumber),
               QString("%1").arg(row.CodeOffset, 8, 16, QChar('0')).toUpper(),
               QString::number(row.Level), platform::FromAnsi(row.MessageText)});
}

// A record that came in (rows of an opened file are not new records).
void TraceViewWindow::takeCells(const QStringList& cells) {
    model_->Take(cells);
    notice_.Arrived(1);
    scheduleRefresh();
}

// A record after a quiet spell is shown at once; a stream of them at most
// RefreshesPerSecond times a second.
void TraceViewWindow::scheduleRefresh() {
    if (refresh_->isActive())
        return;
    const auto wait = RefreshInterval - sinceShown_.elapsed();
    refresh_->start(static_cast<int>(std::max<qint64>(0, wait)));
}

void TraceViewWindow::ShowTaken() {
    takeReceived();
    refresh_->stop();
    sinceShown_.restart();
    const int shownBefore = model_->ShownCount();
    QScrollBar* vertical = table_->verticalScrollBar();
    const int position = vertical->value();
    const int droppedAbove = model_->Flush();
    if (IsFollowing()) {
        table_->scrollToBottom();
    } else if (droppedAbove > 0) {
        // The rows read stay in place while older ones go.
        vertical->setValue(std::max(0, position - droppedAbove));
    }
    widenColumnsFor(std::max(0, shownBefore - droppedAbove));
    updateStatus();
    announceNewRecords();
}

// The symbol and source columns grow to what arrives, up to a limit, so a
// long unit name does not hide the line number.
void TraceViewWindow::widenColumnsFor(int firstShownRow) {
    const QFontMetrics metrics = table_->fontMetrics();
    const int last = model_->ShownCount();
    // After a burst of 5000 rows only the last 200 are measured, which bounds the cost of a
    // refresh.
    const int first = std::max(firstShownRow, last - RowsMeasuredPerRefresh);
    for (const auto& [column, limit] : {std::pair{ColSymbol, 420}, std::pair{ColSource, 320}}) {
        // Starting from the present width means a column never shrinks here, and one already at
        // its limit or dragged wider is not measured at all.
        int wanted = table_->columnWidth(column);
        for (int r = first; r < last && wanted < limit; ++r) {
            const QString text = model_->index(r, column).data().toString();
            wanted = std::max(wanted, std::min(limit, metrics.horizontalAdvance(text) + 16));
        }
        if (wanted > table_->columnWidth(column))
            table_->setColumnWidth(column, wanted);
    }
}

// A malformed record gets no row, only a count and the latest reason. The refresh is still needed,
// because the status line that shows them is renewed in ShowTaken().
void TraceViewWindow::AddMalformed(const std::string& why) {
    ++malformed_;
    lastMalformed_ = why;
    scheduleRefresh();
}

int TraceViewWindow::RowCount() const {
    // Waiting rows can exceed the cap until the next Flush() drops the surplus: with a cap of 100,
    // 100 held and 5 waiting count as 100.
    return std::min(model_->Keep(), model_->HeldCount() + model_->PendingCount());
}

long long TraceViewWindow::ReceivedCount() const {
    // Rows loaded by OpenFrom() count too, since they pass through Take(), and Clear() starts the
    // count again at 0.
    return model_->TakenCount();
}

void TraceViewWindow::SetKeep(int keep) {
    // The model raises a cap below 1 to 1 and applies it at once, so the status line must be
    // renewed for the rows that may have gone.
    model_->SetKeep(keep);
    updateStatus();
}

int TraceViewWindow::Keep() const {
    return model_->Keep();
}

bool TraceViewWindow::IsFollowing() const {
    return follow_->isChecked();
}

void TraceViewWindow::SetFollowing(bool follow) {
    // When this changes the button, its toggled signal runs the handler from the constructor, so
    // turning Follow on also scrolls to the newest row.
    follow_->setChecked(follow);
}

void TraceViewWindow::onClear() {
    model_->Clear();
    notice_.Forget();
    opened_.clear();
    updateStatus();
}

bool TraceViewWindow::SaveTo(const QString& fileName, QString* why) {
    // Rows still waiting are shown first, so the file holds everything taken up to this moment
    // that passes the filter.
    ShowTaken();
    std::vector<QStringList> rows;
    rows.reserve(static_cast<std::size_t>(model_->ShownCount()));
    for (int r = 0; r < model_->ShownCount(); ++r)
        rows.push_back(model_->ShownCells(r));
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
    // The whole file is read and parsed before the model is touched; clearing earlier would lose
    // the held rows when a line turns out to be wrong.
    const auto rows = ParseTraceFile(QByteArray::fromStdString(bytes), parseWhy);
    if (!rows) {
        if (why)
            *why = parseWhy;
        return false;
    }
    model_->Clear();
    // Loaded rows go the way of received ones: of a file longer than the cap the newest rows stay,
    // and the filter in force applies. Records that arrive later are added below them.
    for (const QStringList& row : *rows)
        model_->Take(row);
    // Set before ShowTaken(), which renews the status line that names the file.
    opened_ = fileName;
    ShowTaken();
    return true;
}

void TraceViewWindow::onSave() {
    const QString name =
        QFileDialog::getSaveFileName(this, "Save trace", "trace.txt", "Text files (*.txt)");
    // The dialog returns an empty name when it is cancelled.
    if (name.isEmpty())
        return;
    QString why;
    if (!SaveTo(name, &why))
        QMessageBox::warning(this, windowTitle(),
                             "Could not save the trace to " + name + ": " + why);
}

void TraceViewWindow::onOpen() {
    // RowCount() includes rows taken but not yet shown, so the question also comes up when records
    // have only just arrived.
    if (RowCount() > 0) {
        // The rows held would be lost: offer to save them first.
        const auto answer = QMessageBox::question(
            this, windowTitle(),
            QString("Opening a saved trace replaces the %1 records held. Save them first?")
                .arg(RowCount()),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Save) {
            const QString name =
                QFileDialog::getSaveFileName(this, "Save trace", "trace.txt", "Text files (*.txt)");
            // Cancelling the save dialog gives up the opening too, so no rows are replaced that
            // the user meant to keep.
            if (name.isEmpty())
                return;
            QString why;
            if (!SaveTo(name, &why)) {
                QMessageBox::warning(this, windowTitle(),
                                     "Could not save the trace to " + name + ": " + why);
                // After a failed save the held rows are the only copy, so the opening stops here.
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
    QString text =
        model_->Filter().isEmpty()
            ? QString("%1 records").arg(model_->HeldCount())
            : QString("%1 of %2 records").arg(model_->ShownCount()).arg(model_->HeldCount());
    if (model_->DroppedCount() > 0)
        text += QString(", %1 oldest dropped (keeping %2)")
                    .arg(model_->DroppedCount())
                    .arg(model_->Keep());
    if (!opened_.isEmpty())
        text += " (opened from " + opened_ + ")";
    if (malformed_)
        text += QString(", %1 malformed (last: %2)")
                    .arg(malformed_)
                    .arg(QString::fromStdString(lastMalformed_));
#ifndef _WIN32
    if (server_)
        text += "  -  listening at " + QString::fromLocal8Bit(server_->Path().c_str());
#endif
    status_->setText(text);
}

} // namespace traceview
