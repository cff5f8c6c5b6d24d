/*
 * Holds the registered main form in one shared QPointer, so a form that has been destroyed reads
 * as nullptr instead of dangling.
 */
#include "platform/os/Application.h"

#include "platform/os/AnsiText.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {
// A function-local static is built on first use, whatever the order of static initialisation.
QPointer<QWidget>& mainForm() {
    static QPointer<QWidget> form;
    return form;
}
} // namespace

// Qt gives "/" on every system; Windows paths travel with backslashes.
std::string ExeName() {
    return ToFileName(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
}

void SetMainForm(QWidget* form) { mainForm() = form; }

QWidget* MainForm() { return mainForm().data(); }

std::uintptr_t MainFormHandle() {
    QWidget* form = mainForm().data();
    return form ? static_cast<std::uintptr_t>(form->winId()) : 0;
}

} // namespace platform
