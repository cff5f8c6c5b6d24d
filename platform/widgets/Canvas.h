#pragma once
// Drawing with a pen, a brush and a font over a QPainter, pixel-exact:
// antialiasing is off, a line covers its start point and every pixel on the
// way but not its end point, and rectangles take right and bottom as
// exclusive edges.
//
// Coordinates are logical pixels. On a scaled screen every pixel that is
// drawn covers its whole scaled area (2 x 2 device pixels at 200 %), never a
// single device pixel; DrawPixelBlock keeps a small picture the same wherever
// it is drawn.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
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

    // Device pixels per logical pixel of what the painter draws on.
    qreal Ratio() const;

    // Runs Draw for the pixels of Area, which it must not leave. At ratio 1
    // it draws on this canvas. On a scaled screen it draws, with the same
    // coordinates, on a picture of Area at ratio 1 first filled with the
    // brush, and shows that picture scaled: each of its pixels a whole block
    // of device pixels (n x n at an integer ratio n), the block's corner on a
    // whole device pixel, and at a fractional ratio column k as wide as
    // column width-1-k (and so for rows): the picture looks the same wherever
    // it is drawn and its edges keep equal widths. Pen, brush and font carry
    // over; this canvas's own are left as they were.
    void DrawPixelBlock(const QRect& Area, const std::function<void(TCanvas&)>& Draw);

    // Single line, left-aligned, vertically centred, clipped to r, in the
    // font colour; "&" hides itself and underlines the next character,
    // "&&" shows one "&". The text is 8-bit.
    void TextRect(const QRect& r, const std::string& text);

    // Dotted rectangle drawn by inverting the pixels under it: drawing it a
    // second time restores what was there.
    void DrawFocusRect(const QRect& r);

private:
    // Fills logical 1 x 1 pixels in the pen colour.
    void FillPoints(const QPoint* points, int count, const QColor& c);

    QPainter& painter_;
    QColor penColor_ = Qt::black;
    QColor brushColor_ = Qt::white;
    QColor fontColor_ = Qt::black;
    QFont font_;
    QPoint penPos_;
};

// The picture scaled to the device pixels of a ratio, as DrawPixelBlock shows
// it: nearest neighbour at integer ratios; at fractional ones about n x
// ratio pixels a side, column k as wide as column n-1-k.
QImage ScalePixels(const QImage& picture, qreal ratio);

// QRect from exclusive right and bottom edges.
inline QRect RectLTRB(int Left, int Top, int Right, int Bottom) {
    return QRect(Left, Top, Right - Left, Bottom - Top);
}

} // namespace platform
