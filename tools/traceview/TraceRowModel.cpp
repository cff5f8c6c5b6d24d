/*
 * Keeps the table's rows in memory, each row's cells packed into one string. Take() puts a row in
 * taken_ without telling the views; Flush() moves those rows to held_, adds the ones that pass the
 * filter to shown_ and drops the oldest over the cap. shown_ holds running numbers, not positions:
 * a number minus firstSequence_ is the index in held_, so dropping rows from the front leaves the
 * other numbers valid. Whatever removes rows from the front of held_ must move firstSequence_ with
 * it.
 */
#include "tools/traceview/TraceRowModel.h"

#include "tools/traceview/TraceFile.h"

#include <algorithm>

namespace traceview {

TraceRowModel::TraceRowModel(QObject* parent) : QAbstractTableModel(parent) {}

QStringView TraceRowModel::Row::cell(int column) const {
    // ends holds where each cell stops: "ab", "", "c" give 2, 2, 3, so cell 1 starts at 2 and is
    // empty.
    const int start = column == 0 ? 0 : ends[column - 1];
    return QStringView(text).mid(start, ends[column] - start);
}

TraceRowModel::Row TraceRowModel::pack(const QStringList& cells) {
    Row row;
    for (int c = 0; c < Columns; ++c) {
        // A record's texts are short; a cell of an opened file is cut at what
        // the offsets can count.
        const QString cell = cells.value(c).left(60000 / Columns);
        row.text += cell;
        row.ends[c] = static_cast<std::uint16_t>(row.text.size());
    }
    row.text.squeeze();
    return row;
}

bool TraceRowModel::passes(const Row& row) const {
    if (filter_.isEmpty())
        return true;
    // Cell by cell, so a match cannot run from the end of one cell into the next.
    for (int c = 0; c < Columns; ++c)
        if (row.cell(c).contains(filter_, Qt::CaseInsensitive))
            return true;
    return false;
}

void TraceRowModel::Take(const QStringList& cells) {
    taken_.push_back(pack(cells));
    ++takenCount_;
    // A burst larger than the cap keeps only its newest rows.
    if (taken_.size() > 2 * static_cast<std::size_t>(keep_) + 1024) {
        // With a cap of 100 this happens at 1225 waiting rows and drops 1125 at once; the slack
        // keeps the erase from running at each Take().
        const auto excess = taken_.size() - static_cast<std::size_t>(keep_);
        taken_.erase(taken_.begin(), taken_.begin() + static_cast<std::ptrdiff_t>(excess));
        droppedCount_ += static_cast<long long>(excess);
    }
}

int TraceRowModel::Flush() {
    if (!taken_.empty()) {
        const std::uint64_t next = firstSequence_ + held_.size();
        std::vector<std::uint64_t> newlyShown;
        for (std::size_t i = 0; i < taken_.size(); ++i)
            if (passes(taken_[i]))
                newlyShown.push_back(next + i);
        // The rows must be in held_ before shown_ names them, as the views may ask for their cells
        // when the insert ends.
        for (Row& row : taken_)
            held_.push_back(std::move(row));
        taken_.clear();
        if (!newlyShown.empty()) {
            const int first = static_cast<int>(shown_.size());
            beginInsertRows({}, first, first + static_cast<int>(newlyShown.size()) - 1);
            shown_.insert(shown_.end(), newlyShown.begin(), newlyShown.end());
            endInsertRows();
        }
    }
    if (held_.size() <= static_cast<std::size_t>(keep_))
        return 0;
    const std::size_t drop = held_.size() - static_cast<std::size_t>(keep_);
    const std::uint64_t keptFrom = firstSequence_ + drop;
    // shown_ is ascending, so the count below keptFrom is what leaves the top: with 10, 12, 15
    // shown and keptFrom 13 it is 2.
    const auto shownDropped =
        static_cast<int>(std::lower_bound(shown_.begin(), shown_.end(), keptFrom) - shown_.begin());
    if (shownDropped > 0) {
        beginRemoveRows({}, 0, shownDropped - 1);
        shown_.erase(shown_.begin(), shown_.begin() + shownDropped);
        endRemoveRows();
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(drop));
    firstSequence_ = keptFrom;
    droppedCount_ += static_cast<long long>(drop);
    return shownDropped;
}

void TraceRowModel::SetKeep(int keep) {
    keep_ = std::max(1, keep);
    Flush();
}

void TraceRowModel::Clear() {
    beginResetModel();
    // Numbering goes on after the last number used instead of starting again.
    firstSequence_ += held_.size();
    held_.clear();
    held_.shrink_to_fit();
    shown_.clear();
    shown_.shrink_to_fit();
    taken_.clear();
    takenCount_ = 0;
    droppedCount_ = 0;
    endResetModel();
}

void TraceRowModel::SetFilter(const QString& text) {
    if (text == filter_)
        return;
    beginResetModel();
    filter_ = text;
    shown_.clear();
    // Rows still in taken_ are not looked at here; Flush() tests them against the new filter.
    for (std::size_t i = 0; i < held_.size(); ++i)
        if (passes(held_[i]))
            shown_.push_back(firstSequence_ + i);
    endResetModel();
}

QStringList TraceRowModel::ShownCells(int row) const {
    QStringList cells;
    const Row& held = heldRow(shown_[static_cast<std::size_t>(row)]);
    for (int c = 0; c < Columns; ++c)
        cells << held.cell(c).toString();
    return cells;
}

int TraceRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ShownCount();
}

int TraceRowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant TraceRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= ShownCount())
        return {};
    // The tool tip gives the whole of a cell that the column cuts.
    if (role != Qt::DisplayRole &&
        !(role == Qt::ToolTipRole && (index.column() == 1 || index.column() == Columns - 1)))
        return {};
    return heldRow(shown_[static_cast<std::size_t>(index.row())]).cell(index.column()).toString();
}

QVariant TraceRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return TraceColumns().value(section);
    return {};
}

} // namespace traceview
