#pragma once
// Colours as the system's components name them: either a plain RGB value
// (0x00BBGGRR) or a system colour named by role, resolved from a widget's
// palette when it is used.
#include <QColor>
#include <cstdint>

class QPalette;
class QWidget;

namespace platform {

using TColor = std::uint32_t;

constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clWindow = clSystemColor | 1;
constexpr TColor clWindowText = clSystemColor | 2;
constexpr TColor clHighlight = clSystemColor | 3;
constexpr TColor clHighlightText = clSystemColor | 4;
constexpr TColor clBtnFace = clSystemColor | 5;
constexpr TColor clBtnShadow = clSystemColor | 6;
constexpr TColor clBtnHighlight = clSystemColor | 7;
constexpr TColor clBtnText = clSystemColor | 8;
constexpr TColor clGrayText = clSystemColor | 9;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;
constexpr TColor clRed = 0x0000FF;

// The colour for drawing. System colours come from the active group of the
// palette (a disabled control keeps its colours; it greys its text itself).
QColor ColorToQColor(TColor color, const QPalette& palette);
QColor ColorToQColor(TColor color, const QWidget* widget);

// A dark scheme: the window colour is darker than the window text.
bool IsDarkPalette(const QPalette& palette);
// A light scheme made for high contrast: its style says so (the high-contrast
// styles and their inverse), or its button shadow is too light to show as
// grey on its window (below 2 : 1). Such a scheme, like a dark one, gets its
// grey text and mixed marks kept readable; other light schemes draw the
// layout's colours as they are.
bool IsHighContrastPalette(const QPalette& palette, const QString& StyleName);
// A dark or high-contrast scheme, for the widget's palette and style.
bool NeedsReadableGrey(const QWidget* widget);
// The contrast of two colours by their relative luminance, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);
// Colour, or where it reaches less than MinRatio against Background, the
// nearest mix of it with Toward that does.
QColor Readable(const QColor& Colour, const QColor& Background, const QColor& Toward,
                double MinRatio = 3.0);

} // namespace platform
