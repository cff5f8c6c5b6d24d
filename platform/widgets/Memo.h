#pragma once
// A multi-line text editor whose lines form a string list.
#include "platform/forms/StringList.h"

#include <QPlainTextEdit>

namespace platform {

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

    // The lines as shown; a line end after the last line adds no empty line.
    void GetLines(TStringList& lines) const;
    // Replaces the text by the source's strings, one per line.
    void SetLines(const TStringList& source);

    // Scratch list through which a form description's "Lines.Strings" is read;
    // LinesRead shows it.
    TStringList& LinesBuffer() { return buffer_; }
    void LinesRead() { SetLines(buffer_); }

private:
    TStringList buffer_;
};

} // namespace platform
