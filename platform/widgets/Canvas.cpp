#include "platform/widgets/Canvas.h"

#include "platform/os/AnsiText.h"

#include <QPainter>
#include <cstdlib>
#include <vector>

namespace platform {

TCanvas::TCanvas(QPainter& painter) : painter_(painter) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
}

void TCanvas::LineTo(int X, int Y) {
    // Bresenham from the pen position, the end point left out; Qt's own
    // lines would include it.
    int x = penPos_.x(), y = penPos_.y();
    const int dx = std::abs(X - x), dy = -std::abs(Y - y);
    const int sx = x < X ? 1 : -1, sy = y < Y ? 1 : -1;
    int err = dx + dy;
    std::vector<QPoint> points;
    while (x != X || y != Y) {
        points.emplace_back(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    if (!points.empty()) {
        painter_.setPen(QPen(penColor_, 0));
        painter_.drawPoints(points.data(), static_cast<int>(points.size()));
    }
    penPos_ = QPoint(X, Y);
}

void TCanvas::Rectangle(int Left, int Top, int Right, int Bottom) {
    if (Right - Left <= 0 || Bottom - Top <= 0)
        return;
    FillRect(RectLTRB(Left + 1, Top + 1, Right - 1, Bottom - 1));
    painter_.fillRect(RectLTRB(Left, Top, Right, Top + 1), penColor_);
    painter_.fillRect(RectLTRB(Left, Bottom - 1, Right, Bottom), penColor_);
    painter_.fillRect(RectLTRB(Left, Top, Left + 1, Bottom), penColor_);
    painter_.fillRect(RectLTRB(Right - 1, Top, Right, Bottom), penColor_);
}

void TCanvas::FillRect(const QRect& r) {
    if (r.width() > 0 && r.height() > 0)
        painter_.fillRect(r, brushColor_);
}

void TCanvas::SetPixel(int X, int Y, const QColor& c) {
    painter_.fillRect(X, Y, 1, 1, c);
}

void TCanvas::TextRect(const QRect& r, const std::string& text) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    painter_.save();
    painter_.setClipRect(r, Qt::IntersectClip);
    QFont font = font_; // text is pixel-exact too: one colour, no smoothing
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoAntialias));
    painter_.setFont(font);
    painter_.setPen(fontColor_);
    painter_.drawText(r,
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                      FromAnsi(text));
    painter_.restore();
}

void TCanvas::DrawFocusRect(const QRect& r) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // Every other pixel along the edge, counted round the rectangle, so the
    // dots stay evenly spaced at the corners; each pixel is inverted once.
    std::vector<QPoint> points;
    const int l = r.left(), t = r.top(), rr = l + r.width() - 1, bb = t + r.height() - 1;
    auto add = [&](int x, int y, int k) {
        if (k % 2 == 0)
            points.emplace_back(x, y);
    };
    int k = 0;
    for (int x = l; x <= rr; ++x)
        add(x, t, k++);
    for (int y = t + 1; y <= bb; ++y)
        add(rr, y, k++);
    if (bb > t)
        for (int x = rr - 1; x >= l; --x)
            add(x, bb, k++);
    if (rr > l)
        for (int y = bb - 1; y > t; --y)
            add(l, y, k++);
    painter_.save();
    painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter_.setPen(QPen(Qt::white, 0));
    painter_.drawPoints(points.data(), static_cast<int>(points.size()));
    painter_.restore();
}

} // namespace platform
