/*
 * Leads mouse clicks, Space, Return and Enter to one place: the clicked signal, which the
 * constructor ties to Click. Click sets the form's modal result first, then runs OnClick.
 */
#include "platform/widgets/Button.h"

#include "platform/forms/Form.h"

#include <QKeyEvent>

namespace platform {

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

bool IsPressKey(const QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that bit is masked out; Shift+Return still
    // fails.
    return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool ClickOnPressKey(QAbstractButton& Button, QKeyEvent* event) {
    if (!IsPressKey(event))
        return false;
    if (!event->isAutoRepeat())
        Button.click();
    event->accept();
    return true;
}

void TButton::keyPressEvent(QKeyEvent* event) {
    if (!ClickOnPressKey(*this, event))
        QPushButton::keyPressEvent(event);
}

void TButton::Click() {
    if (modalResult_ != 0) {
        // In a window that is no TForm the result goes nowhere.
        if (auto* form = qobject_cast<TForm*>(window()))
            form->SetModalResult(static_cast<TModalResult>(modalResult_));
    }
    if (OnClick)
        OnClick(this);
}

} // namespace platform
