/*
 * Answers questions about the display; the inch value is rounded, so 95.6 gives 96.
 */
#include "platform/widgets/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform {

int ScreenPixelsPerInch() {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    return 96;
}

bool NewStyleControls() {
    return true;
}

} // namespace platform
