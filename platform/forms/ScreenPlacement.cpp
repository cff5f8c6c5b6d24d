#include "platform/forms/ScreenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

QRect PlaceInside(const QRect& Window, const QRect& Available) {
    if (Available.isEmpty() || Available.contains(Window))
        return Window;
    QRect r(Window.topLeft(), Window.size().boundedTo(Available.size()));
    r.moveLeft(std::clamp(r.left(), Available.left(), Available.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), Available.top(), Available.bottom() + 1 - r.height()));
    return r;
}

QRect PlaceFramedInside(const QRect& Window, const QMargins& Frame, const QRect& Available) {
    const QRect frame(Window.topLeft(), Window.size().grownBy(Frame));
    const QRect placed = PlaceInside(frame, Available);
    if (placed == frame)
        return Window;
    return QRect(placed.topLeft(), placed.size().shrunkBy(Frame));
}

namespace {

// The frame last drawn around a window of this program, in device pixels: a
// window manager draws the same frame around every normal window.
QMargins& LastDeviceFrame() {
    static QMargins frame;
    return frame;
}

// Before any window was framed: a title bar of a usual height and thin borders.
constexpr QMargins UsualDeviceFrame(4, 32, 4, 4);

QMargins ToDevice(const QMargins& m, double ratio) {
    return QMargins(qRound(m.left() * ratio), qRound(m.top() * ratio), qRound(m.right() * ratio),
                    qRound(m.bottom() * ratio));
}

QMargins FromDevice(const QMargins& m, double ratio) {
    // Rounded up: a frame estimated a pixel too small would leave the title
    // bar's last row off the screen.
    auto up = [ratio](int v) { return static_cast<int>(std::ceil(v / ratio)); };
    return QMargins(up(m.left()), up(m.top()), up(m.right()), up(m.bottom()));
}

// The frame the window system drew around the window, or none yet.
QMargins DrawnFrame(const QWidget* Window) {
    const QRect frame = Window->frameGeometry();
    const QRect client = Window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

bool Framed(const QWidget* Window) {
    return !DrawnFrame(Window).isNull() || (Window->windowFlags() & Qt::FramelessWindowHint) != 0;
}

QMargins ExpectedFrame(QWidget* Window) {
    QMargins frame = DrawnFrame(Window);
    const double ratio = Window->devicePixelRatioF();
    if (!frame.isNull()) {
        // Qt rounds the frame to whole pixels of the window's own; at 150 % a
        // border of 5 device pixels comes out as 3 (4.5 device pixels), and
        // the window would end half a pixel off the screen.
        if (ratio != std::floor(ratio))
            frame +=
                QMargins(frame.left() > 0, frame.top() > 0, frame.right() > 0, frame.bottom() > 0);
        LastDeviceFrame() = ToDevice(frame, ratio);
    } else if (!(Window->windowFlags() & Qt::FramelessWindowHint))
        frame =
            FromDevice(LastDeviceFrame().isNull() ? UsualDeviceFrame : LastDeviceFrame(), ratio);
    return frame;
}

// Wanted: the frame's corner and the client area's size the window should
// have where it fits. Returns whether the window was moved or resized.
bool Place(QWidget* Window, const QRect& Wanted) {
    const QMargins frame = ExpectedFrame(Window);
    QScreen* screen =
        QGuiApplication::screenAt(QRect(Wanted.topLeft(), Wanted.size().grownBy(frame)).center());
    if (!screen)
        screen = Window->screen();
    if (!screen)
        return false;
    const QRect placed = PlaceFramedInside(Wanted, frame, screen->availableGeometry());
    bool changed = false;
    if (placed.size() != Window->size()) {
        Window->resize(placed.size());
        changed = true;
    }
    // A pixel or two off is the rounding of a scaled screen.
    if ((placed.topLeft() - Window->pos()).manhattanLength() > 2) {
        Window->move(placed.topLeft());
        changed = true;
    }
    return changed;
}

// Watches one window: places it at each showing, and again when its frame
// turns out other than expected.
class TScreenGuard : public QObject {
public:
    explicit TScreenGuard(QWidget* Window) : QObject(Window), window_(Window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous()) {
                wanted_ = QRect(window_->pos(), window_->size());
                movedAtShow_ = Place(window_, wanted_);
                framedMovesLeft_ = Framed(window_) ? 0 : MaxFramedMoves;
            }
            break;
        case QEvent::Move:
            // Moved by the window system once it framed the window (a window
            // framed but not yet moved reads its client area at 0, 0).
            if (framedMovesLeft_ > 0 && event->spontaneous() && Framed(window_) &&
                !(window_->geometry().topLeft().isNull() && !wanted_.topLeft().isNull())) {
                --framedMovesLeft_;
                // Moved at the showing for the frame expected: placed again
                // from the place it asked for, with the real frame, so where
                // that fits the window goes back to it. Else the place it was
                // given (a dialog centres itself on its parent, a window
                // manager places a window that asked for no place) stays,
                // moved inside where it must.
                const QRect from =
                    movedAtShow_ ? wanted_ : QRect(window_->pos(), window_->size());
                if (!Place(window_, from))
                    framedMovesLeft_ = 0;
            }
            break;
        case QEvent::Hide:
            framedMovesLeft_ = 0;
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The moves the window system makes while framing a window; later ones are
    // the user's.
    static constexpr int MaxFramedMoves = 3;
    QPointer<QWidget> window_;
    QRect wanted_;
    bool movedAtShow_ = false;
    int framedMovesLeft_ = 0;
};

} // namespace

void KeepOnScreenWhenShown(QWidget* Window) {
    static const char* const Guarded = "platform_keeps_on_screen";
    if (!Window || Window->property(Guarded).toBool())
        return;
    Window->setProperty(Guarded, true);
    Window->installEventFilter(new TScreenGuard(Window));
}

} // namespace platform
