/*
 * Checks that pixel pictures keep hard edges when an icon is drawn larger. The expected image is
 * the source enlarged by a whole factor with the nearest-pixel method, and the icon's pixmap at
 * the matching device ratio must equal it pixel for pixel. The same comparison then runs on a
 * button that takes its two looks from one wide glyph.
 */
#include "platform/widgets/PixelArtIcon.h"
#include "platform/widgets/SpeedButton.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// A 16 x 16 picture of single pixels: any smoothing mixes their colours.
QImage Checkerboard(QColor a, QColor b) {
    QImage img(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            img.setPixelColor(x, y, (x + y) % 2 ? a : b);
    return img;
}

QImage Enlarged(const QImage& img, int n) {
    return img.scaled(img.size() * n, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

QImage At(const QIcon& icon, qreal ratio, QIcon::Mode mode = QIcon::Normal) {
    // Both sides of each comparison end in ARGB32 because QImage's equality also looks at the
    // format.
    return icon.pixmap(QSize(16, 16), ratio, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(PixelArtIcon, ScaledScreensGetWholePixelBlocksNotABlur) {
    const QImage picture = Checkerboard(Qt::red, Qt::blue);
    const QIcon icon = platform::PixelArtIcon(QPixmap::fromImage(picture));
    for (int n : {1, 2, 3, 4})
        EXPECT_TRUE(At(icon, n) == Enlarged(picture, n)) << n;

    const QIcon window = platform::PixelArtWindowIcon(QPixmap::fromImage(picture));
    // The picture is there at 1 to 4 times 16, so asking for 32 x 32 gives the doubled one without
    // a device ratio.
    EXPECT_EQ(window.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
    EXPECT_TRUE(window.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32) ==
                Enlarged(picture, 2));
}

TEST(PixelArtIcon, TheSpeedButtonsGlyphIsCrispInBothLooks) {
    platform::TSpeedButton button;
    // Two looks side by side; the bottom-left pixel's colour is transparent.
    QImage glyph(32, 16, QImage::Format_RGB32);
    QImage normal = Checkerboard(Qt::red, Qt::yellow), disabled = Checkerboard(Qt::gray, Qt::white);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            glyph.setPixelColor(x, y, normal.pixelColor(x, y));
            glyph.setPixelColor(16 + x, y, disabled.pixelColor(x, y));
        }
    // At (0, 15) the sum is odd, so the checkerboard had red here; green occurs nowhere else in
    // the glyph.
    glyph.setPixelColor(0, 15, Qt::green);
    button.SetNumGlyphs(2);
    button.SetGlyph(glyph);
    // The references come from the button itself, so the checks below are about enlarging only.
    const QImage look0 = button.GlyphImage(0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage look1 = button.GlyphImage(1).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(At(button.icon(), 2) == Enlarged(look0, 2));
    EXPECT_TRUE(At(button.icon(), 2, QIcon::Disabled) == Enlarged(look1, 2));
    EXPECT_TRUE(At(button.icon(), 1) == look0); // at 100 % the glyph as it was
}

} // namespace
