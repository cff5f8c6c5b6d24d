/*
 * Shows modal boxes, or diverts them to the newest living recorder. Each box function asks for the
 * current recorder first and touches Qt widgets only when there is none. Recorders nest through a
 * shared pointer, so they must end in reverse order of creation.
 */
#include "platform/Dialogs.h"

#include "platform/AnsiText.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {
DialogRecorder* currentRecorder = nullptr;

// Null when no window of the application is active; the box then has no parent.
QWidget* activeParent() { return QApplication::activeWindow(); }
} // namespace

DialogRecorder::DialogRecorder() : previous_(currentRecorder) { currentRecorder = this; }

DialogRecorder::~DialogRecorder() { currentRecorder = previous_; }

DialogRecorder* DialogRecorder::Current() { return currentRecorder; }

// Returns copies, so the result stays valid after Clear().
std::vector<std::string> DialogRecorder::Texts() const {
    std::vector<std::string> texts;
    for (const Entry& e : entries_) texts.push_back(e.text);
    return texts;
}

TModalResult DialogRecorder::NextAnswer() {
    if (answers_.empty()) return TModalResult::mrAbort;
    // Each answer serves one question: with mrRetry queued once, the first question gets mrRetry
    // and the second mrAbort.
    TModalResult a = answers_.front();
    answers_.pop_front();
    return a;
}

void ShowMessage(const std::string& text) {
    if (DialogRecorder* r = DialogRecorder::Current()) {
        r->Record(DialogRecorder::Kind::Message, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), FromAnsi(text),
                    QMessageBox::Ok, activeParent());
    box.exec();
}

TModalResult MessageDlgAbortRetry(const std::string& text) {
    if (DialogRecorder* r = DialogRecorder::Current()) {
        r->Record(DialogRecorder::Kind::AbortRetry, text);
        return r->NextAnswer();
    }
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), FromAnsi(text),
                    QMessageBox::Abort | QMessageBox::Retry, activeParent());
    switch (box.exec()) {
    case QMessageBox::Abort: return TModalResult::mrAbort;
    case QMessageBox::Retry: return TModalResult::mrRetry;
    default: return TModalResult::mrNone;
    }
}

} // namespace platform
