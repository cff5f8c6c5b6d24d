#include "platform/widgets/Memo.h"

#include "platform/os/AnsiText.h"

namespace platform {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
}

void TMemo::GetLines(TStringList& lines) const {
    QStringList parts = toPlainText().split(QChar('\n'));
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
    QString text = parts.join(QChar('\n'));
    // GetLines takes a line end after the last line as the end of the text, so
    // an empty last line is shown with a line end of its own.
    if (!parts.isEmpty() && parts.last().isEmpty())
        text += QChar('\n');
    setPlainText(text);
}

} // namespace platform
