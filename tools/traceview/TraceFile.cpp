/*
 * Converts trace rows to tab-separated text under a line of column names, and back. Writing
 * escapes each cell before joining, and reading splits before it unescapes, so an escaped tab or
 * line break stays inside its cell.
 */
#include "tools/traceview/TraceFile.h"

#include "tools/traceview/TraceRow.h"

namespace traceview {

namespace {

QString Unescape(const QString& cell) {
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (cell[i] != '\\' || i + 1 == cell.size()) {
            out += cell[i];
            continue;
        }
        // Takes both characters at once, so an escaped backslash followed by "t" gives a backslash
        // and a "t", not a tab. An unknown escape gives its second character.
        const QChar next = cell[++i];
        out += next == 't'   ? QChar('\t')
               : next == 'n' ? QChar('\n')
               : next == 'r' ? QChar('\r')
                             : next;
    }
    return out;
}

} // namespace

const QStringList& TraceColumns() {
    static const QStringList columns{"Time", "Symbol", "Source", "Offset", "Level", "Text"};
    return columns;
}

QByteArray TraceFileText(const std::vector<QStringList>& rows) {
    QByteArray text = TraceColumns().join('\t').toUtf8() + '\n';
    // Rows are not checked for length; ParseTraceFile refuses one whose cell count differs from
    // the columns.
    for (const QStringList& row : rows) {
        QStringList cells;
        for (const QString& cell : row)
            cells << QString::fromStdString(Escape(cell.toStdString()));
        text += cells.join('\t').toUtf8() + '\n';
    }
    return text;
}

std::optional<std::vector<QStringList>> ParseTraceFile(const QByteArray& text, QString& Why) {
    std::vector<QStringList> rows;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = QString::fromUtf8(lines[n]);
        if (line.endsWith('\r'))
            line.chop(1);
        // Only the last piece may be empty; an empty line further up counts as one cell and fails
        // below.
        if (line.isEmpty() && n + 1 == lines.size())
            break; // after the last line break
        const QStringList cells = line.split('\t');
        // The heading is optional and recognised only on the first line.
        if (n == 0 && cells == TraceColumns())
            continue;
        if (cells.size() != TraceColumns().size()) {
            Why = QString("line %1 has %2 cells, a trace line has %3 (%4)")
                      .arg(n + 1)
                      .arg(cells.size())
                      .arg(TraceColumns().size())
                      .arg(TraceColumns().join(", "));
            return std::nullopt;
        }
        QStringList row;
        for (const QString& cell : cells)
            row << Unescape(cell);
        rows.push_back(row);
    }
    return rows;
}

} // namespace traceview
