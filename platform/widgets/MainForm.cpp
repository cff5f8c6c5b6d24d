/*
 * One QPointer holds the registered form and clears itself when the widget is destroyed, so
 * MainForm then returns nullptr and MainFormHandle 0.
 */
#include "platform/widgets/MainForm.h"

#include <QPointer>
#include <QWidget>

namespace platform {

namespace {
QPointer<QWidget>& mainForm() {
    static QPointer<QWidget> form;
    return form;
}
} // namespace

void SetMainForm(QWidget* form) { mainForm() = form; }

QWidget* MainForm() { return mainForm().data(); }

std::uintptr_t MainFormHandle() {
    QWidget* form = mainForm().data();
    return form ? static_cast<std::uintptr_t>(form->winId()) : 0;
}

} // namespace platform
