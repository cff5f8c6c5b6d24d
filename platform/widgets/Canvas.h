#pragma once
// Drawing with a pen, a brush and a font over a QPainter, pixel-exact:
// antialiasing is off, a line covers its start point and every pixel on the
// way but not its end point, and rectangles take right and bottom as
// exclusive edges.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <string>

class QPainter;

namespace platform {

class TCanvas {
public:
    // Draws with the painter, which must outlive the canvas. The canvas
    // switches the painter's antialiasing off.
    explicit TCanvas(QPainter& painter);

    QColor PenColor() const { return penColor_; }
    void SetPenColor(const QColor& c) { penColor_ = c; }
    QColor BrushColor() const { return brushColor_; }
    void SetBrushColor(const QColor& c) { brushColor_ = c; }
    const QFont& Font() const { return font_; }
    void SetFont(const QFont& f) { font_ = f; }
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& c) { fontColor_ = c; }

    void MoveTo(int X, int Y) { penPos_ = QPoint(X, Y); }
    // Pixels from the pen position up to (X, Y), that point excluded; the
    // pen position becomes (X, Y).
    void LineTo(int X, int Y);
    // Pen-coloured outline on the edge pixels, the inside filled with the brush.
    void Rectangle(int Left, int Top, int Right, int Bottom);
    // The rectangle filled with the brush.
    void FillRect(const QRect& r);
    void SetPixel(int X, int Y, const QColor& c);

    // Single line, left-aligned, vertically centred, clipped to r, in the
    // font colour; "&" hides itself and underlines the next character,
    // "&&" shows one "&". The text is 8-bit.
    void TextRect(const QRect& r, const std::string& text);

    // Dotted rectangle drawn by inverting the pixels under it: drawing it a
    // second time restores what was there.
    void DrawFocusRect(const QRect& r);

private:
    QPainter& painter_;
    QColor penColor_ = Qt::black;
    QColor brushColor_ = Qt::white;
    QColor fontColor_ = Qt::black;
    QFont font_;
    QPoint penPos_;
};

// QRect from exclusive right and bottom edges.
inline QRect RectLTRB(int Left, int Top, int Right, int Bottom) {
    return QRect(Left, Top, Right - Left, Bottom - Top);
}

} // namespace platform
