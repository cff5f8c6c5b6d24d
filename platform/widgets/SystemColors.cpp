/*
 * Turns a TColor into a QColor by trying clGrayText first, then the system colours that SystemRole
 * maps to a palette role, and reading what is left as plain 0x00BBGGRR. The widget overload only
 * picks the palette, the application's own when there is no widget.
 */
#include "platform/widgets/SystemColors.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace platform {

namespace {

// role is written only when the result is true, so a caller must test the result before using it.
bool SystemRole(TColor color, QPalette::ColorRole& role) {
    switch (color) {
    case clWindow:
        role = QPalette::Base;
        return true;
    case clWindowText:
        role = QPalette::Text;
        return true;
    case clHighlight:
        role = QPalette::Highlight;
        return true;
    case clHighlightText:
        role = QPalette::HighlightedText;
        return true;
    case clBtnFace:
        role = QPalette::Button;
        return true;
    case clBtnShadow:
        role = QPalette::Dark;
        return true;
    case clBtnHighlight:
        role = QPalette::Light;
        return true;
    case clBtnText:
        role = QPalette::ButtonText;
        return true;
    default:
        return false;
    }
}

} // namespace

QColor ColorToQColor(TColor color, const QPalette& palette) {
    if (color == clGrayText)
        return palette.color(QPalette::Disabled, QPalette::Text);
    QPalette::ColorRole role;
    if (SystemRole(color, role))
        return palette.color(QPalette::Active, role);
    // Red is the low byte: clRed, 0x0000FF, gives QColor(255, 0, 0). The top byte is dropped.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QColor ColorToQColor(TColor color, const QWidget* widget) {
    return ColorToQColor(color, widget ? widget->palette() : QApplication::palette());
}

} // namespace platform
