#pragma once
// Where a window opens: at its layout's place when it fits wholly on the
// screen's available area (without panels and docks), title bar and frame
// included, else moved onto it, and made smaller only when it is larger than
// the area.
#include <QMargins>
#include <QRect>

class QWidget;

namespace platform {

QRect PlaceInside(const QRect& Window, const QRect& Available);

// A window as Qt places a top-level one: Window's corner is its frame's corner,
// its size the client area's. Returns that rect for a frame of Frame's margins
// placed inside Available as PlaceInside places it: the client area shrinks by
// as much as the frame has to.
QRect PlaceFramedInside(const QRect& Window, const QMargins& Frame, const QRect& Available);

// Keeps the window on screen at every showing: at the showing with the frame
// expected (the frame the window system last drew around a window of this
// program, a usual title bar before the first), and once more when it has
// drawn the real one. Forms do it themselves; message boxes and the trace
// viewer call it.
void KeepOnScreenWhenShown(QWidget* Window);

} // namespace platform
