#pragma once
// A combo box with an editable text field and a drop-down list of items.
// ItemIndex is -1 or the index of the selected item; setting it from code
// raises no OnChange, a selection by the user does. Typed text is not a
// selection.
#include "platform/forms/Event.h"
#include "platform/forms/StringList.h"

#include <QComboBox>

namespace platform {

class TComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(QString Text READ currentText WRITE SetText)
    Q_PROPERTY(platform::TPersistent* Items READ ItemsPersistent)
    Q_PROPERTY(platform::TWidgetNotifyEvent OnChange MEMBER OnChange)

public:
    explicit TComboBox(QWidget* parent = nullptr);

    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int value);
    void SetText(const QString& text);

    // The items; a form description reads them as "Items.Strings". After a
    // change of the list call ItemsChanged.
    TStringList& Items() { return items_; }
    // Shows the items; the text field and ItemIndex keep what they held.
    void ItemsChanged();
    // After a form description was read: shows its items.
    Q_INVOKABLE void Loaded() { ItemsChanged(); }

    TWidgetNotifyEvent OnChange;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPersistent* ItemsPersistent() { return &items_; }

    TStringList items_;
};

} // namespace platform
