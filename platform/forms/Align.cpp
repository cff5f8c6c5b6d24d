/*
 * Docks child widgets to the edges of their parent and gives the remaining area to the
 * client-aligned ones. SetAlign() stores the choice as a property of the child, has the parent
 * watched and lays out at once; later resizes of the parent arrive through the event filter.
 * Resizing or hiding a child triggers no layout by itself.
 */
#include "platform/forms/Align.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <cstring>

namespace platform {

namespace {

const char* const AlignProperty = "dorvikAlign";
const char* const WatchedProperty = "dorvikAlignWatched";

// Re-aligns the children of the widget it watches when that widget changes size.
class AlignWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            AlignControls(static_cast<QWidget*>(watched));
        // Only observes: returning true would keep the event from the widget itself.
        return false;
    }
};

void watch(QWidget* parent) {
    // The mark limits each parent to one watcher, which the parent owns and deletes.
    if (parent->property(WatchedProperty).toBool()) return;
    parent->setProperty(WatchedProperty, true);
    parent->installEventFilter(new AlignWatcher(parent));
}

} // namespace

void SetAlign(QWidget* control, TAlign align) {
    control->setProperty(AlignProperty, static_cast<int>(align));
    // Without a parent the choice is only stored; nothing is watched or laid out yet.
    if (QWidget* parent = control->parentWidget()) {
        watch(parent);
        AlignControls(parent);
    }
}

TAlign GetAlign(const QWidget* control) {
    const QVariant v = control->property(AlignProperty);
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

// Each pass cuts its strips off rest, so top and bottom span the full width and left and right fit
// between them. In a 100 x 80 parent, a top child 20 high and a left one 30 wide leave the client
// 70 x 60 at (30, 20).
void AlignControls(QWidget* parent) {
    QRect rest = parent->contentsRect();
    const QObjectList children = parent->children();
    auto each = [&](TAlign which, auto place) {
        for (QObject* child : children) {
            auto* w = qobject_cast<QWidget*>(child);
            // Child windows such as dialogs are skipped, but hidden children still take up space.
            if (w && !w->isWindow() && GetAlign(w) == which)
                place(w);
        }
    };
    each(alTop, [&](QWidget* w) {
        w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
        rest.setTop(rest.top() + w->height());
    });
    each(alBottom, [&](QWidget* w) {
        // QRect::bottom() is the last row inside: with rows 0 to 79, a child 10 high starts at 79
        // + 1 - 10 = 70.
        w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
        rest.setBottom(rest.bottom() - w->height());
    });
    each(alLeft, [&](QWidget* w) {
        w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
        rest.setLeft(rest.left() + w->width());
    });
    each(alRight, [&](QWidget* w) {
        w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
        rest.setRight(rest.right() - w->width());
    });
    each(alClient, [&](QWidget* w) {
        // Docked children larger than the parent can leave a negative rest.
        w->setGeometry(rest.left(), rest.top(), std::max(0, rest.width()),
                       std::max(0, rest.height()));
    });
}

bool AlignFromName(const char* name, TAlign& align) {
    // The order must match the values of TAlign, because the index is cast to it.
    static const char* const names[] = {"alNone", "alTop",   "alBottom",
                                        "alLeft", "alRight", "alClient"};
    for (int i = 0; i < 6; ++i) {
        if (qstricmp(name, names[i]) == 0) {
            align = static_cast<TAlign>(i);
            return true;
        }
    }
    // On an unknown name align keeps its value.
    return false;
}

} // namespace platform
