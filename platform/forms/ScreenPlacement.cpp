#include "platform/forms/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform {

QRect PlaceInside(const QRect& Window, const QRect& Available) {
    if (Available.isEmpty() || Available.contains(Window))
        return Window;
    QRect r(Window.topLeft(), Window.size().boundedTo(Available.size()));
    r.moveLeft(std::clamp(r.left(), Available.left(), Available.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), Available.top(), Available.bottom() + 1 - r.height()));
    return r;
}

void KeepOnScreen(QWidget* Window) {
    // The screen the window's place lies on, else the one it was given.
    const QRect frame = Window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = Window->screen();
    if (!screen)
        return;
    // The frame around the client area, as the window system drew it (none yet
    // before the first showing).
    const QRect client = Window->geometry();
    const QMargins border(client.left() - frame.left(), client.top() - frame.top(),
                          frame.right() - client.right(), frame.bottom() - client.bottom());
    const QRect placed = PlaceInside(frame, screen->availableGeometry());
    if (placed == frame)
        return;
    Window->resize(placed.size().shrunkBy(border));
    Window->move(placed.topLeft());
}

} // namespace platform
