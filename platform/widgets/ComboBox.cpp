#include "platform/widgets/ComboBox.h"

#include "platform/os/AnsiText.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>

namespace platform {

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // activated comes from the user only, never from code.
    connect(this, &QComboBox::activated, this, [this](int) {
        if (OnChange)
            OnChange(this);
    });
    // Watched before the list's own handling, which Qt installs with the list.
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
}

bool TComboBox::eventFilter(QObject* watched, QEvent* event) {
    // A closed list takes no key and no click. A screen reader's bridge hands
    // each key on to the program once the reader let it pass, and a Return
    // that chose an entry can come again after the list closed (after the
    // message box its choice opened): it would choose the entry once more.
    if ((watched == view() || watched == view()->viewport()) && !view()->isVisible()) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TComboBox::SetItemIndex(int value) {
    const QSignalBlocker block(this);
    setCurrentIndex(value < count() ? value : -1);
}

void TComboBox::SetText(const QString& text) {
    setEditText(text);
}

void TComboBox::ItemsChanged() {
    const QSignalBlocker block(this);
    const QString text = currentText();
    const int index = currentIndex();
    clear();
    for (int i = 0; i < items_.Count(); ++i)
        addItem(FromAnsi(items_.Strings(i)));
    // Adding to an empty box would select the first item; keep what was shown.
    setCurrentIndex(index < count() ? index : -1);
    setEditText(text);
}

} // namespace platform
