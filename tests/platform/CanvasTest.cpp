/*
 * Paints through platform::TCanvas into small QImages and checks the resulting pixels, so the
 * drawing rules are pinned down without a window. Draw, Text and DrawScaled each fill a picture
 * with white, wrap a QPainter in a canvas, run the drawing and hand the picture or its painted
 * pixels back. The first tests work at one device pixel per logical pixel; the later ones repeat
 * lines, focus rectangles, pixel blocks and text at larger device pixel ratios, where a logical
 * pixel has to become a clean block. In most tests the painter lives in an inner scope, so that
 * painting has ended before the picture is read.
 */
#include "platform/widgets/Canvas.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Draws on a white 20 x 20 image and returns the pixels that are not white.
Pixels Draw(const std::function<void(platform::TCanvas&)>& paint) {
    QImage img(20, 20, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so without the fill the comparison with white would
    // pick up garbage.
    img.fill(Qt::white);
    {
        QPainter p(&img);
        platform::TCanvas c(p);
        c.SetPenColor(Qt::black);
        c.SetBrushColor(Qt::red);
        paint(c);
    }
    Pixels out;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white))
                out.insert({x, y});
    return out;
}

TEST(Canvas, LinesCoverTheStartButNotTheEndPoint) {
    struct Case {
        QPoint from, to;
        Pixels pixels;
    };
    // The cases run horizontally, upwards and along both diagonals, since the left-out end point
    // must not depend on direction: (5,1) to (2,4) stops at (3,3). A line of no length has only
    // its end point and so paints nothing.
    const Case cases[] = {
        {{2, 3}, {5, 3}, {{2, 3}, {3, 3}, {4, 3}}},
        {{4, 6}, {4, 3}, {{4, 6}, {4, 5}, {4, 4}}},
        {{1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},
        {{5, 1}, {2, 4}, {{5, 1}, {4, 2}, {3, 3}}},
        {{7, 7}, {7, 7}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw([&](platform::TCanvas& cv) {
                      cv.MoveTo(c.from.x(), c.from.y());
                      cv.LineTo(c.to.x(), c.to.y());
                  }),
                  c.pixels)
            << c.from.x() << "," << c.from.y() << " to " << c.to.x() << "," << c.to.y();
}

TEST(Canvas, PathDrawsTheMiddlePointOnceAndRectangleFillsItsInside) {
    // The first line leaves out its end (0,0) and the second starts there, so the corner is
    // painted once, by the second line. The end of the path, (2,0), stays white.
    EXPECT_EQ(Draw([](platform::TCanvas& c) {
                  c.MoveTo(0, 2);
                  c.LineTo(0, 0);
                  c.LineTo(2, 0);
              }),
              (Pixels{{0, 2}, {0, 1}, {0, 0}, {1, 0}}));
    QImage img(6, 6, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        platform::TCanvas c(p);
        c.SetPenColor(Qt::black);
        c.SetBrushColor(Qt::red);
        // Right and bottom are exclusive: the black outline runs through columns and rows 1 and 4,
        // the brush fills 2 to 3, and 5 is untouched.
        c.Rectangle(1, 1, 5, 5);
    }
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(4, 4), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(2, 3), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::white));
}

TEST(Canvas, FocusRectangleIsDottedAndDrawingItTwiceRemovesIt) {
    QImage img(12, 8, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    // The copy shares its pixels with img only until something paints on img, so it keeps the
    // plain background for the last comparison.
    const QImage before = img;
    {
        QPainter p(&img);
        platform::TCanvas c(p);
        c.DrawFocusRect(QRect(1, 1, 10, 6));
        // A QImage takes one active painter at a time, so the first must end before p2 can begin.
        p.end();
        // A dot inverts what lies under it: 255 - 10, 255 - 200 and 255 - 30 give 245, 55, 225.
        // Its neighbour (2,1) is a gap. Inverting the same dots again restores the background.
        EXPECT_EQ(img.pixelColor(1, 1), QColor(245, 55, 225));
        EXPECT_EQ(img.pixelColor(2, 1), QColor(10, 200, 30));
        EXPECT_EQ(img.pixelColor(5, 4), QColor(10, 200, 30)); // inside untouched
        QPainter p2(&img);
        platform::TCanvas c2(p2);
        c2.DrawFocusRect(QRect(1, 1, 10, 6));
    }
    EXPECT_EQ(img, before);
}

QImage Text(const std::string& s) {
    QImage img(60, 16, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    platform::TCanvas c(p);
    c.TextRect(QRect(0, 0, 60, 16), s);
    return img;
}

TEST(Canvas, TextShowsMnemonicsAndStaysInsideItsRectangle) {
    EXPECT_NE(Text("&x"), Text("x"));   // underlined
    EXPECT_EQ(Text("&&"), Text("&&&")); // one "&" each; the last lone "&" shows nothing
    // Rules out that the two texts above compare equal merely because both came out blank.
    EXPECT_NE(Text("&&"), Text(""));

    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        platform::TCanvas c(p);
        // The text is meant to be far wider than its 10 pixels, so any missing clipping shows up
        // as ink right of column 9 or outside rows 10 to 19.
        c.TextRect(QRect(0, 10, 10, 10), "WWWWWWWW");
    }
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (img.pixelColor(x, y) != QColor(Qt::white)) {
                EXPECT_TRUE(QRect(0, 10, 10, 10).contains(x, y)) << x << "," << y;
            }
        }
    }
}

// Drawing on a picture of the given ratio, read back in device pixels.
QImage DrawScaled(qreal ratio, const std::function<void(platform::TCanvas&)>& paint) {
    QImage img(qRound(20 * ratio), qRound(20 * ratio), QImage::Format_RGB32);
    // Set before the painter begins, so that the callback keeps drawing in 20 x 20 logical units:
    // at ratio 1.25 these cover 25 x 25 device pixels.
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        platform::TCanvas c(p);
        c.SetPenColor(Qt::black);
        c.SetBrushColor(Qt::white);
        paint(c);
    }
    // From here on the picture counts as plain device pixels, comparable with one enlarged from
    // ratio 1.
    img.setDevicePixelRatio(1);
    return img;
}

TEST(Canvas, OnAScaledScreenEveryDrawnPixelCoversItsScaledArea) {
    auto path = [](platform::TCanvas& c) {
        c.MoveTo(2, 9);
        c.LineTo(2, 2);
        c.LineTo(9, 9);
        c.SetPixel(12, 12, Qt::black);
    };
    const QImage one = DrawScaled(1, path);
    for (int n : {2, 3}) {
        const QImage scaled = DrawScaled(n, path);
        // Enlarging without smoothing repeats each pixel n by n times, which is what drawing at
        // ratio n must give: the single pixel (12,12) covers 24 to 25 both ways at ratio 2.
        EXPECT_TRUE(scaled ==
                    one.scaled(one.size() * n, Qt::IgnoreAspectRatio, Qt::FastTransformation))
            << n;
    }
    // The focus rectangle's dots too: drawn twice, nothing is left.
    const QImage blank = DrawScaled(2, [](platform::TCanvas&) {});
    EXPECT_TRUE(DrawScaled(2, [](platform::TCanvas& c) {
                    c.DrawFocusRect(QRect(1, 1, 10, 6));
                    c.DrawFocusRect(QRect(1, 1, 10, 6));
                }) == blank);
    // Device pixel (3,3) is the far corner of logical pixel (1,1), which covers 2 to 3 both ways.
    // Black there shows that a dot fills its whole block, and that the blank result above did not
    // come from drawing nothing.
    EXPECT_EQ(DrawScaled(2, [](platform::TCanvas& c) { c.DrawFocusRect(QRect(1, 1, 10, 6)); })
                  .pixelColor(3, 3),
              QColor(Qt::black));
}

TEST(Canvas, ScaledPixelsMirrorTheirWidthsAndMissNoColumn) {
    QImage stripes(13, 1, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 13; ++x)
        stripes.setPixel(x, 0, qRgb(x, 0, 0)); // the red channel names the column
    for (qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5, 3.0}) {
        const QImage scaled = platform::ScalePixels(stripes, ratio);
        std::vector<int> width(13);
        // Counts how many device columns each source column received.
        for (int x = 0; x < scaled.width(); ++x)
            ++width[qRed(scaled.pixel(x, 0))];
        for (int k = 0; k < 13; ++k) {
            EXPECT_GE(width[k], 1) << ratio << " column " << k;
            // Column k must be as wide as its mirror image 12 - k, or a symmetric glyph would look
            // lopsided; column 6 is its own mirror.
            EXPECT_EQ(width[k], width[12 - k]) << ratio << " column " << k;
        }
        // The width may be rounded either way: 13 * 1.25 is 16.25, so 16 and 17 both pass.
        EXPECT_LE(std::abs(scaled.width() - 13 * ratio), 1.0) << ratio;
    }
}

// The smallest part of the picture that holds every pixel other than white.
QImage Ink(const QImage& img) {
    // Starts as a null rectangle, which a union ignores. If nothing was painted it stays null, and
    // copy then returns the whole picture.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != QColor(Qt::white))
                r |= QRect(x, y, 1, 1);
    return img.copy(r);
}

TEST(Canvas, APixelBlockLooksTheSameWhereverItIsDrawn) {
    for (qreal ratio : {1.25, 1.5, 1.75, 2.0}) {
        QImage first;
        // Logical tops that fall on different fractions of a device pixel.
        for (int top : {0, 1, 2, 3}) {
            const QImage ink = Ink(DrawScaled(ratio, [&](platform::TCanvas& c) {
                // The callback uses the same logical coordinates as outside the block, and its
                // rectangle, 2 to 15 exclusive, fills the 13 pixel block exactly. At ratio 1.25
                // the tops land on 0, 1.25, 2.5 and 3.75 device pixels, yet the ink must not vary.
                c.DrawPixelBlock(QRect(2, top, 13, 13), [&](platform::TCanvas& b) {
                    b.Rectangle(2, top, 15, top + 13);
                    b.MoveTo(5, top + 3);
                    b.LineTo(12, top + 10);
                });
            }));
            // Top 0 supplies the reference for the other tops of the same ratio.
            if (first.isNull())
                first = ink;
            EXPECT_TRUE(ink == first) << ratio << " top " << top;
        }
    }
}

} // namespace

namespace {

// The shades text is drawn in: at 100 % one colour on the background; on a
// fractional scale smoothed, as the desktop draws it ("rn" stays apart from "m").
TEST(Canvas, TextIsPixelExactAt100PercentAndSmoothedWhenScaled) {
    auto shades = [](qreal ratio) {
        QImage img(qRound(80 * ratio), qRound(16 * ratio), QImage::Format_RGB32);
        img.setDevicePixelRatio(ratio);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            platform::TCanvas c(p);
            QFont f;
            f.setPointSize(8);
            c.SetFont(f);
            c.SetFontColor(Qt::black);
            c.TextRect(QRect(0, 0, 80, 16), "warning");
        }
        // Counts distinct colours over the whole picture: background and text make two, and
        // smoothed edges add shades between them.
        std::set<QRgb> colours;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                colours.insert(img.pixel(x, y));
        return colours.size();
    };
    EXPECT_EQ(shades(1.0), 2u);
    EXPECT_GT(shades(1.25), 2u);
}

} // namespace
