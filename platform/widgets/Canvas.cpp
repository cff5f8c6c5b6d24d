#include "platform/widgets/Canvas.h"

#include "platform/os/AnsiText.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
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
    FillPoints(points.data(), static_cast<int>(points.size()), penColor_);
    penPos_ = QPoint(X, Y);
}

void TCanvas::FillPoints(const QPoint* points, int count, const QColor& c) {
    if (count == 0)
        return;
    if (Ratio() == 1.0) {
        painter_.setPen(QPen(c, 0));
        painter_.drawPoints(points, count);
        return;
    }
    // A cosmetic pen's point is one device pixel whatever the scale.
    for (int i = 0; i < count; ++i)
        painter_.fillRect(QRect(points[i], QSize(1, 1)), c);
}

qreal TCanvas::Ratio() const {
    // From the painter's own mapping: a widget rendered into a picture of
    // another ratio (a screenshot, a grab) draws at the picture's ratio.
    const qreal world = painter_.worldTransform().m11();
    return world == 0 ? 1.0 : painter_.deviceTransform().m11() / world;
}

void TCanvas::DrawPixelBlock(const QRect& Area, const std::function<void(TCanvas&)>& Draw) {
    const qreal ratio = Ratio();
    if (ratio == 1.0 || Area.isEmpty()) {
        const QColor pen = penColor_, brush = brushColor_, fontColor = fontColor_;
        const QFont font = font_;
        Draw(*this);
        penColor_ = pen;
        brushColor_ = brush;
        fontColor_ = fontColor;
        font_ = font;
        return;
    }
    QImage picture(Area.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(brushColor_);
    {
        QPainter p(&picture);
        p.translate(-Area.topLeft());
        TCanvas c(p);
        c.penColor_ = penColor_;
        c.brushColor_ = brushColor_;
        c.fontColor_ = fontColor_;
        c.font_ = font_;
        Draw(c);
    }
    const QImage scaled = ScalePixels(picture, ratio);
    // Draw in device pixels from the nearest whole device pixel: the world
    // transform that makes the painter's whole mapping a plain translation.
    const QTransform toDevice = painter_.deviceTransform();
    const QPointF corner = toDevice.map(QPointF(Area.topLeft()));
    const QTransform world = painter_.worldTransform();
    painter_.save();
    painter_.setWorldTransform(QTransform::fromTranslate(qRound(corner.x()), qRound(corner.y())) *
                               toDevice.inverted() * world);
    painter_.drawImage(0, 0, scaled);
    painter_.restore();
}

QImage ScalePixels(const QImage& picture, qreal ratio) {
    // The device column each source column starts at. The left half rounds
    // down from the left edge and the right half mirrors it from the right
    // one, so column k is as wide as column n-1-k; an odd middle column takes
    // what is left and is never less than one device pixel.
    auto sources = [ratio](int n) {
        const int half = n / 2;
        std::vector<int> start(n + 1);
        for (int k = 0; k <= half; ++k)
            start[k] = static_cast<int>(std::floor(k * ratio + 1e-9));
        const int middle = n % 2 ? std::max(1, qRound(n * ratio) - 2 * start[half]) : 0;
        const int total = 2 * start[half] + middle;
        for (int k = 0; k < n - half; ++k)
            start[n - k] = total - start[k];
        std::vector<int> source(total);
        for (int k = 0; k < n; ++k)
            for (int d = start[k]; d < start[k + 1]; ++d)
                source[d] = k;
        return source;
    };
    const QImage in = picture.format() == QImage::Format_ARGB32_Premultiplied
                          ? picture
                          : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<int> sx = sources(in.width()), sy = sources(in.height());
    QImage out(static_cast<int>(sx.size()), static_cast<int>(sy.size()), in.format());
    for (int y = 0; y < out.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(in.constScanLine(sy[y]));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            to[x] = from[sx[x]];
    }
    return out;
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
    QFont font = font_;
    if (Ratio() == 1.0) {
        // Pixel-exact at 100 %: one colour, no smoothing.
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoAntialias));
    } else {
        // Scaled, the text is smoothed as the desktop asks: aliased glyphs
        // at fractional sizes lose strokes.
        painter_.setRenderHint(QPainter::TextAntialiasing, true);
    }
    painter_.setFont(font);
    painter_.setPen(fontColor_);
    // No glyph is narrower than a pixel: what lies beyond twice the width in
    // characters ("&&" shows one) cannot show. A text of megabytes is laid out
    // at this length only, and never at coordinates the drawing cannot hold.
    const size_t shown = static_cast<size_t>(r.width()) * 2 + 2;
    painter_.drawText(r,
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                      FromAnsi(text.size() > shown ? text.substr(0, shown) : text));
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
    FillPoints(points.data(), static_cast<int>(points.size()), Qt::white);
    painter_.restore();
}

} // namespace platform
