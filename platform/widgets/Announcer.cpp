/*
 * Makes a screen reader speak by way of a small child widget of the window. Announce finds or
 * creates that child, gives it the text as its accessible name and shows it. The factory,
 * installed once and before the first child exists, supplies Qt with an accessible object of the
 * Notification role that returns this name.
 */
#include "platform/widgets/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace platform {

namespace {

constexpr const char* AnnouncerName = "platform_announcer";

class TAnnouncerAccessible : public QAccessibleWidget {
public:
    explicit TAnnouncerAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return {};
    }
};

class TAnnouncer : public QWidget {
public:
    explicit TAnnouncer(QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(AnnouncerName));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
        hide();
    }
};

QAccessibleInterface* AnnouncerFactory(const QString&, QObject* object) {
    // Qt may ask about other objects too, so both name and type must match; null declines the
    // object.
    if (object && object->objectName() == QLatin1String(AnnouncerName) &&
        dynamic_cast<TAnnouncer*>(object))
        return new TAnnouncerAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void Announce(QWidget* Widget, const QString& Text) {
    if (!Widget)
        return;
    QWidget* window = Widget->window();
    if (!window->isVisible())
        return;
    static const bool installed = [] {
        QAccessible::installFactory(AnnouncerFactory);
        return true;
    }();
    (void)installed;
    // The window owns the announcer, so later calls find the same child instead of adding another.
    auto* announcer = dynamic_cast<TAnnouncer*>(window->findChild<QWidget*>(
        QString::fromLatin1(AnnouncerName), Qt::FindDirectChildrenOnly));
    if (!announcer)
        announcer = new TAnnouncer(window);
    // Hidden and shown again: the showing is what a screen reader reads out.
    announcer->hide();
    announcer->setAccessibleName(Text);
    announcer->show();
}

} // namespace platform
