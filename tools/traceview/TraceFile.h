#pragma once
// The viewer's rows as a text file that it saves and opens again: a line of
// column names, then one line per row, the cells separated by tabs, with
// tabs, line breaks and backslashes inside a cell written as \t, \n, \r, \\.
//   Time<TAB>Symbol<TAB>Source<TAB>Offset<TAB>Level<TAB>Text
//   2026-12-16 10:15:02.123<TAB>TForm1::FormCreate(QObject*)<TAB>Unit1.cpp:88<TAB>...
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace traceview {

// The viewer's columns, in order.
const QStringList& TraceColumns();

QByteArray TraceFileText(const std::vector<QStringList>& rows);

// The rows of a saved file; nothing, with Why "line N: ...", when a line does
// not hold one cell per column. The line of column names may be missing (a
// file saved before it was written).
std::optional<std::vector<QStringList>> ParseTraceFile(const QByteArray& text, QString& Why);

} // namespace traceview
