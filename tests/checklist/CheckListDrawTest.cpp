/*
 * Renders the control to an image and compares single pixels with the colours that the palette and
 * the chosen look call for. Most tests go through Render(), which fixes the width at 200, so
 * literal coordinates stay valid; rows are 16 pixels high unless the font changes. The check box
 * is tested against Expected(), a second, independent description of the 13 by 13 box, and the
 * text against the set of colours found to the right of it. Two tests only save enlarged pictures
 * for a person to look at.
 */
#include "CheckListBoxFixture.h"

#include "platform/widgets/SystemColors.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <cstdlib>
#include <set>

namespace {

// Distinct shades for every role, so a pixel tells which role painted it.
const QColor kWindow(255, 255, 255), kHighlight(0, 0, 128), kHighlightText(255, 255, 254),
    kFace(192, 192, 192), kShadow(128, 128, 128), kLight(240, 240, 240), kText(0, 0, 1);

// Gives the control a palette in which a colour identifies its role, and offers the steps the
// drawing tests share. A test that wants other colours sets its own palette after SetUp().
class CheckListDraw : public CheckListBoxFixture {
protected:
    void SetUp() override {
        // Must come first, since the palette is read from box and set on it.
        CheckListBoxFixture::SetUp();
        QPalette p = box->palette();
        p.setColor(QPalette::Base, kWindow);
        p.setColor(QPalette::Highlight, kHighlight);
        // One step of blue away from the window's white, which keeps the two apart in an exact
        // comparison.
        p.setColor(QPalette::HighlightedText, kHighlightText);
        p.setColor(QPalette::Button, kFace);
        p.setColor(QPalette::Dark, kShadow);
        p.setColor(QPalette::Light, kLight);
        // Not quite black, so text cannot be mistaken for the pure black of the box's ring and
        // mark.
        p.setColor(QPalette::Text, kText);
        box->setPalette(p);
    }

    QImage Render() {
        box->resize(200, box->height());
        // Lets the resize take effect before the picture is taken.
        QApplication::processEvents();
        // A format without alpha, so colours compare exactly with the opaque palette colours.
        return box->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    void SetLook(bool newStyle, bool ctl3D) {
        box->SetCheckStyle(newStyle ? csNew : csWin31);
        box->SetCheckCtl3D(ctl3D);
    }
};

struct Look {
    bool newStyle, ctl3D;
};

// The box of one look and state, written down from the table of looks.
QColor Expected(Look look, TCheckState state, bool grayMark, QColor background, int x, int y) {
    // The box has two one-pixel rings, at 0 and 12 and at 1 and 11, around an interior that runs
    // from 2 to 10.
    const bool outer = x == 0 || y == 0 || x == 12 || y == 12;
    const bool inner = !outer && (x == 1 || y == 1 || x == 11 || y == 11);
    if (outer) {
        // Flat looks leave the outer ring unpainted, so the row shows through, highlight included.
        if (!look.ctl3D)
            return background;
        // The right and bottom edges win the shared corners: (12, 0) and (0, 12) are both light.
        return (x == 12 || y == 12) ? kLight : kShadow;
    }
    if (inner) {
        if (!look.ctl3D)
            return look.newStyle ? kShadow : Qt::black;
        return (x == 11 || y == 11) ? kFace : Qt::black;
    }
    // The flat classic look shows the grayed state by a pattern instead of a grey fill, so it
    // keeps the window colour inside.
    const bool flatClassic = !look.newStyle && !look.ctl3D;
    const QColor interior = (state == csGrayed && !flatClassic) ? kFace : kWindow;
    if (state == csUnchecked)
        return interior;
    const QColor mark = (state == csGrayed && grayMark) ? kShadow : QColor(Qt::black);
    bool on = false;
    if (look.newStyle) {
        for (int i = 0; i < 3; ++i) {
            // A tick three pixels thick: ys holds the lowest pixel of each column from x = 3 to 9,
            // and i moves the stroke up. Column 5, the lowest point, covers y = 7 to 9.
            const int ys[] = {7, 8, 9, 8, 7, 6, 5};
            for (int k = 0; k < 7; ++k)
                on |= (x == 3 + k && y == ys[k] - i);
        }
    } else if (look.ctl3D) {
        // A cross three pixels wide, kept one pixel clear of the inner ring. The second diagonal
        // is x + y = 12 because coordinates run from 0 to 12.
        on = x >= 3 && x <= 9 && y >= 3 && y <= 9 &&
             (std::abs(x - y) <= 1 || std::abs(x + y - 12) <= 1);
    } else if (state == csGrayed) {
        // A checkerboard: (2, 2) is window colour, (3, 2) black. It returns before the mark colour
        // is used, so grayMark has no effect in this look.
        return (x + y) % 2 ? QColor(Qt::black) : kWindow;
    } else {
        // A cross one pixel wide that runs from corner to corner of the interior.
        on = x == y || x + y == 12;
    }
    return on ? mark : interior;
}

std::string Name(QColor c) {
    return c.name().toStdString();
}

TEST_F(CheckListDraw, EveryLookAndStateMatchesTheTableOfLooks) {
    Fill({"0|unchecked|1|0", "1|checked|1|0", "2|grayed|1|0"});
    for (Look look : {Look{true, true}, Look{true, false}, Look{false, true}, Look{false, false}}) {
        for (bool grayMark : {false, true}) {
            SetLook(look.newStyle, look.ctl3D);
            box->SetGrayCheckMark(grayMark);
            const QImage img = Render();
            for (int row = 0; row < 3; ++row) {
                // The items are filled in the order of their state values 0, 1 and 2, so the row
                // number is also the state.
                const auto state = static_cast<TCheckState>(row);
                int wrong = 0;
                // Stops after three wrong pixels per box, or one shifted box would print up to 169
                // failures.
                for (int y = 0; y < 13 && wrong < 3; ++y)
                    for (int x = 0; x < 13 && wrong < 3; ++x) {
                        const QColor want = Expected(look, state, grayMark, kWindow, x, y);
                        // In a 16-pixel row the box starts one pixel in from the left and one down
                        // from the top.
                        const QColor got = img.pixelColor(1 + x, row * 16 + 1 + y);
                        if (got != want) {
                            ++wrong;
                            ADD_FAILURE()
                                << "new " << look.newStyle << " 3D " << look.ctl3D << " grayMark "
                                << grayMark << " state " << state << " at " << x << "," << y << ": "
                                << Name(got) << " instead of " << Name(want);
                        }
                    }
            }
        }
    }
}

TEST_F(CheckListDraw, BoxSitsInTheRowByItemHeight) {
    Fill({"a", "b"});
    box->SetCheckCtl3D(false);
    box->SetCheckStyle(csWin31); // black inner ring, background outer ring
    QImage img = Render();
    EXPECT_EQ(img.pixelColor(0, 16 + 1), kWindow);           // outer ring: background
    EXPECT_EQ(img.pixelColor(2, 16 + 2), QColor(Qt::black)); // ring of a box at (1, 17)
    EXPECT_EQ(img.pixelColor(12, 16 + 12), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(13, 16 + 13), kWindow);

    QFont f = box->font();
    f.setPointSize(6);
    box->setFont(f);
    // The coordinates below rest on this height. At 13 pixels the row is exactly as high as the
    // box, which loses its margin and covers y = 13 to 25.
    ASSERT_EQ(box->ItemHeight(), 13);
    box->SetCheckCtl3D(true);
    img = Render();
    EXPECT_EQ(img.pixelColor(0, 13), kShadow); // the box fills row 1 from its left edge
    EXPECT_EQ(img.pixelColor(12, 13), kLight);
    EXPECT_EQ(img.pixelColor(0, 25), kLight);
}

TEST_F(CheckListDraw, CurrentRowIsHighlightedAroundAWindowColouredBox) {
    Fill({"a", "b"});
    box->SetCheckCtl3D(false);
    box->SetCheckStyle(csNew);
    box->SetItemIndex(1);
    const QImage img = Render();
    EXPECT_EQ(img.pixelColor(0, 16), kHighlight);
    EXPECT_EQ(img.pixelColor(1, 17), kHighlight); // flat: the outer ring shows the row
    // Box pixel (5, 5), inside the interior: the highlight must not replace the fill.
    EXPECT_EQ(img.pixelColor(6, 22), kWindow);
    EXPECT_EQ(img.pixelColor(150, 20), kHighlight);
    EXPECT_EQ(img.pixelColor(150, 4), kWindow);
}

// Colours used by the text of one row, the background left out.
std::set<QRgb> TextColours(const QImage& img, int row, int h, QColor background) {
    // The search starts at x = h, past the check box, so only text is collected. Comparing the
    // result with a single colour also shows that the letters have no blended edge pixels.
    std::set<QRgb> colours;
    for (int y = row * h; y < (row + 1) * h; ++y)
        for (int x = h; x < img.width(); ++x)
            if (img.pixelColor(x, y) != background)
                colours.insert(img.pixel(x, y));
    return colours;
}

TEST_F(CheckListDraw, DisabledItemsAndADisabledControlDrawGreyText) {
    Fill({"Enabled", "0|Disabled|0|0"});
    QImage img = Render();
    EXPECT_EQ(TextColours(img, 0, 16, kWindow), std::set<QRgb>{kText.rgb()});
    EXPECT_EQ(TextColours(img, 1, 16, kWindow), std::set<QRgb>{kShadow.rgb()});
    // A disabled control greys the text of enabled items too, but leaves the box alone: (2, 2) is
    // on its black inner ring.
    box->setEnabled(false);
    img = Render();
    EXPECT_EQ(TextColours(img, 0, 16, kWindow), std::set<QRgb>{kShadow.rgb()});
    // The box of a disabled control is drawn as before.
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::black));
}

QColor Inverted(QColor c) {
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

// Without a current item the rectangle marks row 0, even in an empty list with its one blank row.
// It is dotted and inverts what lies below: on white, (0, 0) turns black while (1, 0) stays as it
// was.
TEST_F(CheckListDraw, FocusRectangleGoesAroundRowZeroWithoutACurrentItem) {
    for (bool empty : {true, false}) {
        // Both passes use the same control, so the list is emptied before it is filled.
        box->Items().Clear();
        if (!empty)
            Fill({"a", "b"});
        Show();
        ASSERT_TRUE(box->hasFocus());
        const QImage img = Render();
        EXPECT_EQ(box->FocusRect(), QRect(0, 0, box->ColWidth(), 16));
        EXPECT_EQ(img.pixelColor(0, 0), Inverted(kWindow)) << empty;
        EXPECT_EQ(img.pixelColor(1, 0), kWindow) << empty;
        EXPECT_EQ(img.pixelColor(box->ColWidth() - 1, 15), Inverted(kWindow)) << empty;
    }
    box->SetItemIndex(1);
    // The picture is not used here; the call makes the control paint, so FocusRect() is read after
    // a drawing, as in the loop above.
    Render();
    EXPECT_EQ(box->FocusRect(), QRect(0, 16, box->ColWidth(), 16));
    box->SetShowFocusRect(false);
    const QImage img = Render();
    // Without the rectangle this corner shows the plain highlight instead of its inverse.
    EXPECT_EQ(img.pixelColor(0, 16), kHighlight);
}

// The letter x has nothing below the baseline, so the underline can be told from the letter by its
// height alone.
TEST_F(CheckListDraw, MnemonicHidesTheAmpersandAndUnderlinesTheNextLetter) {
    Fill({"&x", "x", "&&", "&"});
    const QImage img = Render();
    // Cuts out the text beside the box, so the rows can be compared as whole images.
    auto row = [&](int r) { return img.copy(16, r * 16, 80, 16); };
    const QImage underlined = row(0), plain = row(1);
    ASSERT_NE(underlined, plain);
    int lowestPlainInk = -1, firstDiff = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 80; ++x) {
            // y only grows, so the last assignment leaves the lowest row that has ink.
            if (plain.pixelColor(x, y) != kWindow)
                lowestPlainInk = y;
            if (underlined.pixelColor(x, y) != plain.pixelColor(x, y))
                firstDiff = std::min(firstDiff, y);
        }
    EXPECT_GT(firstDiff, lowestPlainInk); // only the underline below the letter differs
    EXPECT_NE(row(2), row(3));            // "&&" shows an "&", a lone "&" shows nothing
    EXPECT_TRUE(TextColours(img, 3, 16, kWindow).empty());
    EXPECT_FALSE(TextColours(img, 2, 16, kWindow).empty());
}

TEST_F(CheckListDraw, PictureOfTheFourLooksInTheirThreeStates) {
    // Written for a person to look at: the platform's real colours, three
    // times enlarged. Columns: new 3D, new flat, classic 3D, classic flat.
    box->setPalette(QApplication::palette());
    Fill({"0|unchecked|1|0", "1|checked|1|0", "2|grayed|1|0"});
    box->SetGrayCheckMark(true);
    // Each column is a 106 by 48 cut-out, three rows of 16, with a margin of 2 pixels on every
    // side.
    QImage sheet(4 * 110, 3 * 16 + 4, QImage::Format_RGB32);
    sheet.fill(Qt::lightGray);
    QPainter p(&sheet);
    int column = 0;
    for (Look look : {Look{true, true}, Look{true, false}, Look{false, true}, Look{false, false}}) {
        SetLook(look.newStyle, look.ctl3D);
        p.drawImage(column * 110 + 2, 2, Render().copy(0, 0, 106, 48));
        ++column;
    }
    // Painting has to end before the sheet is read for scaling.
    p.end();
    // Fast scaling repeats pixels without smoothing, so single pixels stay sharp in the
    // enlargement.
    const QImage big =
        sheet.scaled(sheet.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString path = QStringLiteral(DORVIK_BUILD_DIR "/checklist_looks.png");
    ASSERT_TRUE(big.save(path)) << path.toStdString();
}

} // namespace

namespace {

TEST_F(CheckListDraw, PictureOfAListWithTheCurrentRowFocusGreyTextAndAMnemonic) {
    // Written for a person to look at, in the platform's real colours: the
    // current row highlighted and focused, a disabled item in grey, and an
    // underlined mnemonic letter.
    box->setPalette(QApplication::palette());
    Fill({"1|&Radio is present|1|0", "heated windshield", "0|rear doors (disabled)|0|0",
          "2|grayed flag|1|0", "one && two"});
    // Shown first, so that the control can have the focus and draw its rectangle.
    Show();
    box->SetItemIndex(1);
    const QImage img = Render();
    const QImage big = img.scaled(img.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString path = QStringLiteral(DORVIK_BUILD_DIR "/checklist_list.png");
    ASSERT_TRUE(big.save(path)) << path.toStdString();
}

} // namespace

namespace {

// A dark scheme: the window darker than its text, and the scheme's button
// shadow and disabled text close to the window colour.
TEST_F(CheckListDraw, UnderADarkPaletteTheMarkAndGreyTextReachThreeToOneInEveryLook) {
    const QColor base(0x1E, 0x1E, 0x1E), text(0xE8, 0xE8, 0xE8), face(0x30, 0x30, 0x30);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, face);
    // This shadow and the disabled text below both stay under 2 : 1 against the base by the WCAG
    // formula, and plain black would too. Colours taken over unchanged would therefore fail the
    // checks.
    p.setColor(QPalette::Dark, QColor(0x24, 0x24, 0x24));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x4A, 0x4A, 0x4A));
    box->setPalette(p);
    box->SetGrayCheckMark(true);
    // The disabled item sits in row 2, away from current or focused rows, so nothing but its text
    // adds colours there.
    Fill({"1|checked|1|0", "2|grayed|1|0", "0|disabled text here|0|0"});
    Show();
    const int h = box->ItemHeight();
    for (Look look : {Look{true, true}, Look{true, false}, Look{false, true}, Look{false, false}}) {
        SetLook(look.newStyle, look.ctl3D);
        const QImage img = Render();
        for (int row : {0, 1}) {
            // Every pixel of the box's interior that is not its fill is the mark.
            const QColor interior =
                row == 1 && (look.newStyle || look.ctl3D) ? face : base;
            int markPixels = 0;
            // Only the interior is scanned, since the rings do not have to reach the ratio.
            for (int y = 2; y <= 10; ++y)
                for (int x = 2; x <= 10; ++x) {
                    const QColor c = img.pixelColor(1 + x, row * h + 1 + y);
                    if (c == interior)
                        continue;
                    ++markPixels;
                    EXPECT_GE(platform::ContrastRatio(c, interior), 3.0)
                        << "row " << row << " look " << look.newStyle << look.ctl3D << " at "
                        << x << "," << y << " " << c.name().toStdString();
                }
            // Without this count a box with no mark at all would pass.
            EXPECT_GT(markPixels, 6) << "row " << row;
        }
        // The grey text: drawn, not in the window text colour, readable.
        std::set<QRgb> textColours;
        for (int y = 2 * h; y < 3 * h; ++y)
            for (int x = h; x < img.width(); ++x)
                if (img.pixelColor(x, y) != base)
                    textColours.insert(img.pixel(x, y));
        // Exactly one colour: an empty set would leave nothing to read in the next line, and
        // blended letter edges would add more.
        ASSERT_EQ(textColours.size(), 1u);
        const QColor grey = QColor::fromRgb(*textColours.begin());
        EXPECT_NE(grey, text);
        EXPECT_GE(platform::ContrastRatio(grey, base), 3.0) << grey.name().toStdString();
    }
}

TEST_F(CheckListDraw, ALongSingleLineTextIsClippedToItsRow) {
    // A name of 5 MB on one line: only its own row shows it; the rows above
    // and below and the list's border keep their pixels.
    Fill({"above", "", "below"});
    Show();
    box->resize(200, box->height());
    QApplication::processEvents();
    const int h = box->ItemHeight();
    // The pictures below include the border, so the row's rectangle is moved from viewport to
    // control coordinates.
    const QRect row(box->viewport()->mapTo(box.get(), QPoint(0, h)),
                    QSize(box->viewport()->width(), h));
    const QImage without = box->grab().toImage();
    // Replaces the text in place; the number of items stays the same, so nothing outside the row
    // has a reason to change.
    box->Items().SetStrings(1, std::string(5 * 1024 * 1024, 'W'));
    const QImage with = box->grab().toImage();
    // The loop reads both pictures at the same coordinates, so their sizes must agree.
    ASSERT_EQ(with.size(), without.size());
    int changed = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            // Inside the row differences are counted, outside it the first one ends the test.
            if (row.contains(x, y)) {
                changed += with.pixel(x, y) != without.pixel(x, y);
                continue;
            }
            ASSERT_EQ(with.pixel(x, y), without.pixel(x, y)) << x << "," << y;
        }
    EXPECT_GT(changed, 0); // the row shows the text's start
}

} // namespace
