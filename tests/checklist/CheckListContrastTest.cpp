// Grey rows and mixed boxes in the styles a desktop gives Qt programs, read
// from the pixels drawn: in dark and high-contrast schemes the grey text, the
// mixed box's face and every mark reach 3 : 1 against what they lie on; the
// default light scheme draws the layout's colours as they are.
#include "CheckListBoxFixture.h"

#include "platform/widgets/SystemColors.h"

#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

namespace {

using platform::ContrastRatio;

class CheckListContrast : public CheckListBoxFixture {
protected:
    QImage Render() {
        box->resize(200, box->height());
        QApplication::processEvents();
        return box->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// The strongest contrast of a row's text pixels against the row's background.
double TextContrast(const QImage& img, int row, QColor background) {
    double best = 1.0;
    for (int y = row * 16; y < row * 16 + 16; ++y)
        for (int x = 17; x < img.width() - 20; ++x)
            best = std::max(best, ContrastRatio(img.pixelColor(x, y), background));
    return best;
}

struct Scheme {
    const char* style;
    bool dark; // else the style's own palette; dark: Fusion with a dark palette
};

QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
    p.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    p.setColor(QPalette::Dark, QColor(0x23, 0x23, 0x23));
    p.setColor(QPalette::Light, QColor(0x48, 0x48, 0x48));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x5a, 0x5a, 0x5a));
    return p;
}

TEST_F(CheckListContrast, GreyTextAndTheMixedBoxReachThreeToOneInDarkAndHighContrastStyles) {
    // A disabled row, a mixed row and a checked row, none of them current.
    Fill({"0|disabled row text|0|0", "2|mixed|1|0", "1|checked|1|0"});
    const Scheme schemes[] = {{"Fusion", true},
                              {"Adwaita-Dark", false},
                              {"Adwaita-HighContrast", false},
                              {"Adwaita-HighContrastInverse", false}};
    int tried = 0;
    for (const Scheme& scheme : schemes) {
        std::unique_ptr<QStyle> style(QStyleFactory::create(QString::fromLatin1(scheme.style)));
        if (!style)
            continue; // not installed (package adwaita-qt6)
        ++tried;
        SCOPED_TRACE(std::string(scheme.style) + (scheme.dark ? " dark" : ""));
        box->setStyle(style.get());
        box->setPalette(scheme.dark ? DarkPalette() : style->standardPalette());
        ASSERT_TRUE(platform::NeedsReadableGrey(box.get()));
        for (bool grayMark : {false, true}) {
            box->SetGrayCheckMark(grayMark);
            const QImage img = Render();
            const QColor window = img.pixelColor(190, 8);
            const double text = TextContrast(img, 0, window);
            // The box of row r lies at (1, 16 r + 1); its face shows at (3, 3),
            // the mark crosses its middle at (7, 7).
            const QColor mixedFace = img.pixelColor(3, 16 + 3);
            const QColor mixedMark = img.pixelColor(7, 16 + 7);
            const QColor checkedFace = img.pixelColor(3, 32 + 3);
            const QColor checkedMark = img.pixelColor(7, 32 + 7);
            std::printf("%-28s%s gray mark %d: grey text %.2f, mixed face %.2f, mixed mark %.2f, "
                        "checked mark %.2f, mixed vs checked face %.2f\n",
                        scheme.style, scheme.dark ? " (dark)" : "", grayMark, text,
                        ContrastRatio(mixedFace, window), ContrastRatio(mixedMark, mixedFace),
                        ContrastRatio(checkedMark, checkedFace),
                        ContrastRatio(mixedFace, checkedFace));
            EXPECT_GE(text, 3.0);
            EXPECT_GE(ContrastRatio(mixedFace, window), 3.0);
            EXPECT_GE(ContrastRatio(mixedMark, mixedFace), 3.0);
            EXPECT_GE(ContrastRatio(checkedMark, checkedFace), 3.0);
            EXPECT_GE(ContrastRatio(mixedFace, checkedFace), 3.0); // told apart at a glance
        }
        box->setStyle(nullptr);
    }
    if (tried == 1)
        std::printf("(the Adwaita styles are not installed: only the dark palette was tried)\n");
}

TEST_F(CheckListContrast, TheDefaultLightStyleDrawsTheLayoutsGrey) {
    Fill({"0|disabled row text|0|0", "2|mixed|1|0"});
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(fusion);
    box->setStyle(fusion.get());
    box->setPalette(fusion->standardPalette());
    EXPECT_FALSE(platform::NeedsReadableGrey(box.get()));
    const QImage img = Render();
    const QColor shadow = fusion->standardPalette().color(QPalette::Dark);
    const QColor window = img.pixelColor(190, 8);
    std::printf("Fusion light: grey text %.2f (the button shadow, as laid out)\n",
                ContrastRatio(shadow, window));
    std::set<QRgb> text;
    for (int y = 0; y < 16; ++y)
        for (int x = 17; x < img.width() - 20; ++x)
            if (img.pixel(x, y) != window.rgb())
                text.insert(img.pixel(x, y));
    EXPECT_EQ(text, std::set<QRgb>{shadow.rgb()});
    EXPECT_EQ(img.pixelColor(3, 16 + 3), fusion->standardPalette().color(QPalette::Button));
    box->setStyle(nullptr);
}

} // namespace
