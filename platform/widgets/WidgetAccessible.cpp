#include "platform/widgets/WidgetAccessible.h"

#include "platform/forms/Form.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/SpeedButton.h"

#include <QAccessibleWidget>
#include <QPointer>

namespace platform {

namespace {

class TPanelAccessible : public QAccessibleWidget {
public:
    explicit TPanelAccessible(QWidget* panel) : QAccessibleWidget(panel, QAccessible::Grouping) {}
};

// The caption without its mnemonic marks.
QString Caption(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    out.remove(QLatin1Char('&'));
    out.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return out;
}

class TSpeedButtonAccessible : public QAccessibleWidget {
public:
    explicit TSpeedButtonAccessible(TSpeedButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    TSpeedButton* Button() const { return static_cast<TSpeedButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && Button()->accessibleName().isEmpty())
            return Caption(Button()->text());
        // Screen readers call a checkable button a push button and say no
        // state of it: the description begins with it.
        if (t == QAccessible::Description && Button()->isCheckable()) {
            const QString state =
                Button()->isChecked() ? QStringLiteral("pressed") : QStringLiteral("not pressed");
            const QString rest = QAccessibleWidget::text(t);
            return rest.isEmpty() ? state : state + QStringLiteral(", ") + rest;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (Button()->isCheckable()) {
            s.checkable = true;
            s.checked = Button()->isChecked();
            s.pressed = Button()->isChecked();
        }
        return s;
    }

    QStringList actionNames() const override {
        if (!Button()->isEnabled())
            return {};
        QStringList names{pressAction()};
        if (Button()->isCheckable())
            names << toggleAction();
        return names;
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == pressAction() && !Button()->ShortcutText().isEmpty())
            return {Button()->ShortcutText()};
        return {};
    }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name))
            return;
        // A click, as the mouse gives it: the click handler runs (and may wait
        // for the bus), later, from the event loop; the screen reader's call
        // returns now.
        QPointer<TSpeedButton> button = Button();
        QMetaObject::invokeMethod(
            button.data(),
            [button] {
                if (button)
                    button->click();
            },
            Qt::QueuedConnection);
    }
};

// A form is a window to a screen reader (a plain widget would be a "filler");
// shown modal, a dialog.
class TFormAccessible : public QAccessibleWidget {
public:
    explicit TFormAccessible(TForm* form) : QAccessibleWidget(form, QAccessible::Window) {}
    QAccessible::Role role() const override {
        return widget()->isModal() ? QAccessible::Dialog : QAccessible::Window;
    }
};

} // namespace

QAccessibleInterface* WidgetAccessibleFactory(const QString&, QObject* Object) {
    if (auto* form = qobject_cast<TForm*>(Object))
        return new TFormAccessible(form);
    if (auto* button = qobject_cast<TSpeedButton*>(Object))
        return new TSpeedButtonAccessible(button);
    if (auto* panel = qobject_cast<TPanel*>(Object))
        return new TPanelAccessible(panel);
    return nullptr;
}

void InstallWidgetAccessibility() {
    QAccessible::removeFactory(WidgetAccessibleFactory);
    QAccessible::installFactory(WidgetAccessibleFactory);
}

} // namespace platform
