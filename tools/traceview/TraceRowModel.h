#pragma once
// The viewer's rows: at most Keep() of them, the oldest dropped first, and the
// filter's choice among them. A record is taken at once and cheaply; the views
// hear of the rows taken since the last time only when Flush() is called,
// which the window does a few dozen times a second, so a burst of records
// costs one insert and one repaint, not one per record.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace traceview {

class TraceRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int DefaultKeep = 100000;

    explicit TraceRowModel(QObject* parent = nullptr);

    // One cell per column of TraceColumns().
    void Take(const QStringList& cells);
    // Moves the rows taken into the model and drops the oldest over the cap.
    // Returns how many of the rows shown before were dropped from the top.
    int Flush();
    int PendingCount() const { return static_cast<int>(taken_.size()); }

    void SetKeep(int keep);
    int Keep() const { return keep_; }
    void Clear();
    // Rows holding this text in any cell, ignoring case; empty: every row.
    void SetFilter(const QString& text);
    const QString& Filter() const { return filter_; }

    int HeldCount() const { return static_cast<int>(held_.size()); }
    int ShownCount() const { return static_cast<int>(shown_.size()); }
    // Every record ever taken, and those dropped for the cap, since the last Clear.
    long long TakenCount() const { return takenCount_; }
    long long DroppedCount() const { return droppedCount_; }
    QStringList ShownCells(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    static constexpr int Columns = 6;
    // The cells one after the other in one string: one allocation a row.
    struct Row {
        QString text;
        std::array<std::uint16_t, Columns> ends{};
        QStringView cell(int column) const;
    };
    static Row pack(const QStringList& cells);
    bool passes(const Row& row) const;
    const Row& heldRow(std::uint64_t sequence) const { return held_[sequence - firstSequence_]; }

    std::deque<Row> held_;            // oldest first
    std::uint64_t firstSequence_ = 0; // the number of held_.front()
    std::deque<std::uint64_t> shown_; // numbers of the rows the filter lets through
    std::vector<Row> taken_;          // not yet in the model
    int keep_ = DefaultKeep;
    QString filter_;
    long long takenCount_ = 0;
    long long droppedCount_ = 0;
};

} // namespace traceview
