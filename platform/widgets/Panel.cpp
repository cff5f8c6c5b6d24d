/*
 * Gives the panel a raised frame with line width 1.
 */
#include "platform/widgets/Panel.h"

namespace platform {

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

} // namespace platform
