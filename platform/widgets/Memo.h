#pragma once
// A multi-line text editor whose lines form a string list.
#include "platform/forms/StringList.h"

#include <QPlainTextEdit>

namespace platform {

class TMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(platform::TPersistent* Lines READ LinesPersistent)

public:
    explicit TMemo(QWidget* parent = nullptr);

    // The lines as shown; a line end after the last line adds no empty line.
    void GetLines(TStringList& lines) const;
    // Replaces the text by the source's strings, one per line.
    void SetLines(const TStringList& source);

    // After a form description was read: shows the lines it held.
    Q_INVOKABLE void Loaded() {
        SetLines(buffer_);
        buffer_.Clear();
    }

private:
    // Scratch list through which a form description's "Lines.Strings" is read.
    TPersistent* LinesPersistent() { return &buffer_; }

    TStringList buffer_;
};

} // namespace platform
