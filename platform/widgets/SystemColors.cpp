/*
 * Resolves TColor values against a palette and judges palettes by lightness and contrast. Both
 * ColorToQColor forms end in the palette one, which tries the grey text, then the system roles,
 * then plain RGB. IsHighContrastPalette and Readable both measure with ContrastRatio. Nothing is
 * cached, so a changed palette counts from the next call.
 */
#include "platform/widgets/SystemColors.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Leaves role unset when it returns false, so callers must test the result first.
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
    // Handled apart from SystemRole because it needs the Disabled group, while the other roles are
    // read from the Active one.
    if (color == clGrayText)
        return palette.color(QPalette::Disabled, QPalette::Text);
    QPalette::ColorRole role;
    if (SystemRole(color, role))
        return palette.color(QPalette::Active, role);
    // Red is the lowest byte: clRed, 0x0000FF, gives red 255, green 0 and blue 0.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Base).lightnessF() <
           palette.color(QPalette::Active, QPalette::Text).lightnessF();
}

bool IsHighContrastPalette(const QPalette& palette, const QString& StyleName) {
    if (IsDarkPalette(palette))
        return false;
    if (StyleName.contains(QLatin1String("highcontrast"), Qt::CaseInsensitive))
        return true;
    // On a white window a shadow of 0xC0C0C0 reaches about 1.8 and counts as high contrast;
    // 0xA0A0A0 reaches about 2.6 and does not.
    return ContrastRatio(palette.color(QPalette::Active, QPalette::Dark),
                         palette.color(QPalette::Active, QPalette::Base)) < 2.0;
}

bool NeedsReadableGrey(const QWidget* widget) {
    const QPalette& palette = widget->palette();
    return IsDarkPalette(palette) || IsHighContrastPalette(palette, widget->style()->name());
}

namespace {
// Undoes the sRGB curve per channel before weighting. The weights add up to 1, so black gives 0
// and white 1.
double Luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
           0.0722 * channel(c.blueF());
}
} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The order of the colours does not matter. Black and white give 1.05 / 0.05 = 21, equal
    // colours 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Readable(const QColor& Colour, const QColor& Background, const QColor& Toward,
                double MinRatio) {
    if (ContrastRatio(Colour, Background) >= MinRatio)
        return Colour;
    // Moves in tenths and takes the first mix that passes. Black on black toward white with a
    // ratio of 3 gets about 2.5 at step 3 and 3.7 at step 4, so step 4 is returned.
    for (int step = 1; step <= 10; ++step) {
        const double t = step / 10.0;
        const QColor mixed = QColor::fromRgbF(
            static_cast<float>(Colour.redF() + (Toward.redF() - Colour.redF()) * t),
            static_cast<float>(Colour.greenF() + (Toward.greenF() - Colour.greenF()) * t),
            static_cast<float>(Colour.blueF() + (Toward.blueF() - Colour.blueF()) * t));
        if (ContrastRatio(mixed, Background) >= MinRatio)
            return mixed;
    }
    // Reached when even Toward misses MinRatio, so callers cannot count on the ratio being met.
    return Toward;
}

QColor ColorToQColor(TColor color, const QWidget* widget) {
    // Without a widget the application's palette decides.
    return ColorToQColor(color, widget ? widget->palette() : QApplication::palette());
}

} // namespace platform
