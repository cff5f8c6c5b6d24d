#include "app/AfterFirstPaint.h"

#include <QEvent>
#include <QExposeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Watches the native window; the expose event is seen before the window
// handles it, so the step is posted to run after that handling, the paint.
class FirstExposeWatcher : public QObject {
public:
    FirstExposeWatcher(QWidget* window, std::function<void()> then)
        : QObject(window), then_(std::move(then)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(then_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

void AfterFirstPaint(QWidget* window, std::function<void()> then) {
    QWindow* native = window->windowHandle();
    if (!native || native->isExposed()) {
        QTimer::singleShot(0, window, std::move(then));
        return;
    }
    native->installEventFilter(new FirstExposeWatcher(window, std::move(then)));
}
