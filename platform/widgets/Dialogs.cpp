/*
 * Shows the modal boxes as QMessageBox windows over the active window. A call builds its own box,
 * blocks in exec until the user answers and, where there is a choice, maps the button to a
 * TModalResult, so no state passes from one call to the next. SystemDialogs hands out the one
 * object behind the interface.
 */
#include "platform/widgets/Dialogs.h"

#include "platform/forms/ScreenPlacement.h"
#include "platform/os/AnsiText.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {

QWidget* activeParent() {
    return QApplication::activeWindow();
}

class MessageBoxes final : public Dialogs {
public:
    void ShowMessage(const std::string& text) override {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), FromAnsi(text),
                        QMessageBox::Ok, activeParent());
        // Has to come before exec, which returns only once the box is closed.
        KeepOnScreenWhenShown(&box);
        box.exec();
    }

    TModalResult MessageDlgOkCancel(const std::string& text) override {
        QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                        FromAnsi(text), QMessageBox::Ok | QMessageBox::Cancel, activeParent());
        KeepOnScreenWhenShown(&box);
        box.setDefaultButton(QMessageBox::Cancel);
        // Escape or closing the box makes exec return Cancel, so only Ok gives mrOk.
        return box.exec() == QMessageBox::Ok ? TModalResult::mrOk : TModalResult::mrCancel;
    }

    TModalResult MessageDlgAbortRetry(const std::string& text) override {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                        FromAnsi(text), QMessageBox::Abort | QMessageBox::Retry, activeParent());
        KeepOnScreenWhenShown(&box);
        switch (box.exec()) {
        case QMessageBox::Abort:
            return TModalResult::mrAbort;
        case QMessageBox::Retry:
            return TModalResult::mrRetry;
        default:
            return TModalResult::mrNone;
        }
    }
};

} // namespace

Dialogs& SystemDialogs() {
    static MessageBoxes boxes;
    return boxes;
}

} // namespace platform
