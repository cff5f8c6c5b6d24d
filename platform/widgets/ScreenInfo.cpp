#include "platform/widgets/ScreenInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform {

namespace {
int g_ppiOverride = 0;
}

int ScreenPixelsPerInch() {
    if (g_ppiOverride > 0)
        return g_ppiOverride;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    return 96;
}

void SetScreenPixelsPerInch(int ppi) {
    g_ppiOverride = ppi > 0 ? ppi : 0;
}

bool NewStyleControls() {
    return true;
}

} // namespace platform
