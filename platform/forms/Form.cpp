#include "platform/forms/Form.h"

#include "platform/forms/FormLoader.h"
#include "platform/forms/ScreenPlacement.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QShowEvent>

#include <algorithm>

namespace platform {

TForm::TForm(QWidget* parent) : QWidget(parent) {
    // Not in the user's way: a window never opens partly off the screen, its
    // title bar included.
    KeepOnScreenWhenShown(this);
}

TForm::~TForm() {
    if (modalLoop_)
        modalLoop_->exit();
}

void TForm::ReadDescription(const QString& path) {
    LoadFormDescription(*this, path);
    if (OnCreate)
        OnCreate(this);
}

TModalResult TForm::ShowModal() {
    modalResult_ = TModalResult::mrNone;
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    modalLoop_ = &loop;
    if (modalResult_ == TModalResult::mrNone)
        loop.exec();
    modalLoop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TForm::SetModalResult(TModalResult value) {
    modalResult_ = value;
    if (value != TModalResult::mrNone && modalLoop_)
        modalLoop_->quit();
}

void TForm::SetTabOrder(const std::vector<QWidget*>& controls) {
    tabOrder_.assign(controls.begin(), controls.end());
    InsertExtraTabStops();
}

void TForm::AddTabStopAfter(QWidget* control, QWidget* After) {
    extraTabStops_.emplace_back(control, After);
    InsertExtraTabStops();
}

void TForm::InsertExtraTabStops() {
    for (const auto& [control, after] : extraTabStops_) {
        if (!control || std::find(tabOrder_.begin(), tabOrder_.end(), control) != tabOrder_.end())
            continue;
        const auto at = std::find(tabOrder_.begin(), tabOrder_.end(), after);
        if (at != tabOrder_.end())
            tabOrder_.insert(at + 1, control);
    }
}

bool TForm::CanTakeTabFocus(const QWidget* w) const {
    return w && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled();
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (focusWidget())
        return;
    for (const QPointer<QWidget>& w : tabOrder_) {
        if (CanTakeTabFocus(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool TForm::focusNextPrevChild(bool next) {
    // The control in the tab order that holds the focus, itself or inside it.
    const int count = static_cast<int>(tabOrder_.size());
    QWidget* focused = focusWidget();
    int at = -1;
    for (int i = 0; i < count && focused; ++i)
        if (tabOrder_[i] && (tabOrder_[i] == focused || tabOrder_[i]->isAncestorOf(focused)))
            at = i; // the innermost: a container comes before its controls
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    for (int step = 1; step < count; ++step) {
        QWidget* w = tabOrder_[((next ? at + step : at - step) % count + count) % count];
        if (CanTakeTabFocus(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true; // the only control that can take the focus keeps it
}

void TForm::closeEvent(QCloseEvent* event) {
    if (modalLoop_) {
        // The close box of a modal form counts as Cancel.
        if (modalResult_ == TModalResult::mrNone)
            SetModalResult(TModalResult::mrCancel);
        event->ignore(); // ShowModal hides the form
        return;
    }
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        event->ignore();
    else
        event->accept();
}

void TForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Of the buttons marked Cancel, the one whose result is Cancel answers
        // Escape, so Escape never confirms an edit.
        TModalButton* chosen = nullptr;
        for (QWidget* w : findChildren<QWidget*>()) {
            auto* b = dynamic_cast<TModalButton*>(w);
            if (!b || !b->Cancel() || !w->isEnabled())
                continue;
            if (!chosen || b->ModalResult() == static_cast<int>(TModalResult::mrCancel))
                chosen = b;
        }
        if (chosen) {
            chosen->Click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace platform
