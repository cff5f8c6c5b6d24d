#pragma once
// Where a window opens: at its layout's place when it fits wholly on the
// screen's available area (without panels and docks), else moved onto it,
// and made smaller only when it is larger than the area.
#include <QRect>

class QWidget;

namespace platform {

QRect PlaceInside(const QRect& Window, const QRect& Available);

// Moves the window onto the available area of the screen it opens on.
void KeepOnScreen(QWidget* Window);

} // namespace platform
