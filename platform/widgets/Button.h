#pragma once
// A push button. A click runs OnClick; a button with a modal result also
// ends the modal showing of its form with that result. Space or Return on
// the focused button clicks it.
#include "platform/forms/Event.h"
#include "platform/forms/Form.h" // TModalButton

#include <QPushButton>

class QAbstractButton;
class QKeyEvent;

namespace platform {

// Return or Enter without a modifier: what presses a focused button here (Qt's
// own buttons outside a dialog take only Space).
bool IsPressKey(const QKeyEvent* event);
// Clicks Button for such a key (a held key clicks once) and takes the event;
// false, with nothing done, for any other key.
bool ClickOnPressKey(QAbstractButton& Button, QKeyEvent* event);

class TButton : public QPushButton, public TModalButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(bool Default READ isDefault WRITE setDefault)
    Q_PROPERTY(platform::TWidgetNotifyEvent OnClick MEMBER OnClick)

public:
    explicit TButton(QWidget* parent = nullptr);

    int ModalResult() const override { return modalResult_; }
    void SetModalResult(int value) { modalResult_ = value; }
    // Marks the button that answers the Escape key of its form.
    bool Cancel() const override { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }

    // What a click does: the form's modal result, then OnClick.
    void Click() override;

    TWidgetNotifyEvent OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int modalResult_ = 0;
    bool cancel_ = false;
};

} // namespace platform
