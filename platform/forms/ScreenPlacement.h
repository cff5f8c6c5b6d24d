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

// Moves the window onto the available area of the screen it opens on, with the
// frame the window system drew or, before it drew one, the frame it drew last
// around a window of this program (a usual title bar before the first).
void KeepOnScreen(QWidget* Window);

// Keeps the window on screen at every showing: at the showing with the frame
// expected, and once more when the window system has drawn the real frame
// (its title bar may be taller than expected). For windows that are not
// forms (forms do it themselves): message boxes, the trace viewer.
void KeepOnScreenWhenShown(QWidget* Window);

} // namespace platform
