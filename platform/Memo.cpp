/*
 * A plain-text editor that exchanges its text with a string list line by line, converting each
 * line on the way.
 */
#include "platform/Memo.h"

#include "platform/AnsiText.h"

namespace platform {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
}

void TMemo::GetLines(TStringList& lines) const {
    QStringList parts = toPlainText().split(QChar('\n'));
    // A final newline leaves an empty last part that is not a line: "a\nb\n" gives two lines, an
    // empty memo none.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    lines.Clear();
    for (const QString& part : parts)
        lines.Add(ToAnsi(part));
}

void TMemo::SetLines(const TStringList& source) {
    QStringList parts;
    for (int i = 0; i < source.Count(); ++i)
        parts << FromAnsi(source.Strings(i));
    setPlainText(parts.join(QChar('\n')));
}

} // namespace platform
