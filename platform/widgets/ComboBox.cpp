#include "platform/widgets/ComboBox.h"

#include "platform/os/AnsiText.h"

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
