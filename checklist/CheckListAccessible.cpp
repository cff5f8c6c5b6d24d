#include "checklist/CheckListAccessible.h"

#include "checklist/CheckListBox.h"
#include "platform/os/AnsiText.h"
#include "platform/widgets/Announcer.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <vector>

namespace {

// What the row shows: "&" marks the next letter and "&&" is one "&".
QString ShownText(const QString& text) {
    QString out;
    out.reserve(text.size());
    // "R&&D" becomes "R&D" and "&Open" becomes "Open"; a single "&" at the very end is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 >= text.size())
                break;
            ++i;
        }
        out += text[i];
    }
    return out;
}

// One item of the list. It keeps the list and its index only: name and states
// are read from the item each time, so a row never shows stale values.
class TCheckListRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TCheckListRowAccessible(TCheckListBox* list, int index) : list_(list), index_(index) {}

    // The list pointer turns null when the control is destroyed, and the index can lie past the
    // end once items are removed. The other methods check this before they touch an item. After a
    // removal further up, the same row stands for the item that moved into its index.
    bool isValid() const override { return list_ && index_ < list_->Items().Count(); }
    // A row has no QObject of its own, which is why child() registers it with Qt by hand.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* p = parent();
        return p ? p->window() : nullptr;
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return ShownText(platform::FromAnsi(list_->Items().Strings(index_)));
        // The row's place among the rows, read after its name and state
        // ("3 of 40"): a check box has no position of its own to a screen reader.
        if (t == QAccessible::Description)
            return QStringLiteral("%1 of %2").arg(index_ + 1).arg(list_->Items().Count());
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect cell = list_->CellRect(index_);
        if (cell.isEmpty())
            return {};
        QWidget* viewport = list_->viewport();
        return QRect(viewport->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const TCheckState check = list_->State(index_);
        s.checkable = true;
        s.checked = check == csChecked;
        s.checkStateMixed = check == csGrayed;
        s.disabled = !list_->isEnabled() || !list_->ItemEnabled(index_);
        s.focusable = true;
        s.selectable = true;
        s.selected = list_->ItemIndex() == index_;
        s.focused = list_->FocusRow() == index_ && list_->hasFocus();
        if (list_->CellRect(index_).isEmpty())
            s.offscreen = true;
        if (!list_->isVisible())
            s.invisible = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast is needed: the action interface is a second base class, so its address differs
        // from this, and a void pointer cannot correct that later.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (name != toggleAction() || !isValid())
            return;
        // Later, from the event loop, as a key press would come: the write it
        // starts waits for the bus, and the screen reader's call returns now.
        QPointer<TCheckListBox> list = list_;
        // The call carries copies of the pointer and the index, not this, because the row may be
        // deleted before the event loop runs it. ActivateItem checks the index again for the same
        // reason.
        const int index = index_;
        QMetaObject::invokeMethod(
            list_.data(),
            [list, index] {
                if (list)
                    list->ActivateItem(index);
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<TCheckListBox> list_;
    int index_;
};

class TCheckListAccessible : public QAccessibleWidget {
public:
    explicit TCheckListAccessible(TCheckListBox* list)
        : QAccessibleWidget(list, QAccessible::List) {}
    // The rows are registered with Qt separately and would outlive the list interface if they were
    // not deleted here.
    ~TCheckListAccessible() override { DropRowsFrom(0); }

    TCheckListBox* List() const { return static_cast<TCheckListBox*>(widget()); }

    int childCount() const override { return List()->Items().Count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (index >= static_cast<int>(rows_.size()))
            rows_.resize(index + 1, 0);
        if (rows_[index] == 0)
            rows_[index] = QAccessible::registerAccessibleInterface(
                new TCheckListRowAccessible(List(), index));
        return QAccessible::accessibleInterface(rows_[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i] == id)
                return static_cast<int>(i) < childCount() ? static_cast<int>(i) : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        TCheckListBox* list = List();
        const QPoint p = list->viewport()->mapFromGlobal(QPoint(x, y));
        if (!list->viewport()->rect().contains(p))
            return nullptr;
        const int row = list->RowAt(p.y());
        return row >= 0 ? child(row) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        TCheckListBox* list = List();
        if (!list->hasFocus())
            return nullptr;
        return child(list->FocusRow());
    }

    // Rows from Count on have no item any more.
    void DropRowsFrom(int count) {
        // Works from the back, so the remaining rows keep their ids: going from 5 items to 3
        // deletes rows 4 and 3 and leaves 0 to 2 alone.
        while (static_cast<int>(rows_.size()) > count) {
            if (rows_.back() != 0)
                QAccessible::deleteAccessibleInterface(rows_.back());
            rows_.pop_back();
        }
    }

private:
    // Mutable because child() is const for Qt but fills this in on demand.
    mutable std::vector<QAccessible::Id> rows_; // 0 where no row was asked for yet
};

} // namespace

QAccessibleInterface* CheckListAccessibleFactory(const QString&, QObject* Object) {
    if (auto* list = qobject_cast<TCheckListBox*>(Object))
        return new TCheckListAccessible(list);
    // Null lets Qt ask the next factory, so other widgets keep their usual interface.
    return nullptr;
}

void InstallCheckListAccessibility() {
    // Removing it first keeps a second call from listing the factory twice, and puts it last in
    // the list again.
    QAccessible::removeFactory(CheckListAccessibleFactory);
    QAccessible::installFactory(CheckListAccessibleFactory);
}

// Qt hands events on only while a screen reader listens; without one they
// are not even made.
namespace checklist_accessibility {

void StateChanged(TCheckListBox* List, int Index) {
    if (!QAccessible::isActive() || Index < 0)
        return;
    // A row turned grayed is told as mixed only: told as a change of
    // "checked" too, a screen reader would say "not checked" of a row whose
    // state nobody knows. Reading the row then gives "partially checked".
    QAccessible::State changed;
    changed.checked = List->State(Index) != csGrayed;
    changed.checkStateMixed = true;
    QAccessibleStateChangeEvent event(List, changed);
    event.setChild(Index);
    QAccessible::updateAccessibility(&event);
}

void CurrentChanged(TCheckListBox* List, int Index, bool SameFocusRow) {
    if (!QAccessible::isActive() || Index < 0)
        return;
    QAccessibleEvent selection(List, QAccessible::Selection);
    selection.setChild(Index);
    QAccessible::updateAccessibility(&selection);
    if (List->hasFocus()) {
        // A screen reader speaks a focus only where it moved: the row the
        // focus stays on is told as a notice, so the key is not met by silence.
        if (SameFocusRow) {
            const TCheckState check = List->State(Index);
            platform::Announce(List,
                               QStringLiteral("%1, %2, %3 of %4")
                                   .arg(ShownText(platform::FromAnsi(List->Items().Strings(Index))),
                                        check == csChecked  ? QStringLiteral("checked")
                                        : check == csGrayed ? QStringLiteral("partially checked")
                                                            : QStringLiteral("not checked"))
                                   .arg(Index + 1)
                                   .arg(List->Items().Count()));
        }
        QAccessibleEvent focus(List, QAccessible::Focus);
        focus.setChild(Index);
        QAccessible::updateAccessibility(&focus);
    }
}

void FocusRowReached(TCheckListBox* List, int Index) {
    if (!QAccessible::isActive() || Index < 0)
        return;
    // After the list's own focus notice, which Qt sends once the focus event
    // was handled: the row's would be overridden by it.
    QPointer<TCheckListBox> list = List;
    QMetaObject::invokeMethod(
        List,
        [list] {
            if (!list || !list->hasFocus() || list->FocusRow() < 0)
                return;
            QAccessibleEvent focus(list.data(), QAccessible::Focus);
            focus.setChild(list->FocusRow());
            QAccessible::updateAccessibility(&focus);
        },
        Qt::QueuedConnection);
}

void ItemsChanged(TCheckListBox* List) {
    // Stale rows go before the check for a listening reader, so they are deleted even when nobody
    // listens, and before the event, so a reader that reacts to it finds only current rows. The
    // cast gives null if the list's interface came from another factory.
    if (auto* iface =
            dynamic_cast<TCheckListAccessible*>(QAccessible::queryAccessibleInterface(List)))
        iface->DropRowsFrom(List->Items().Count());
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(List, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

} // namespace checklist_accessibility
