// The rows of the check list on scaled screens: each look drawn by a process
// of its own at QT_SCALE_FACTOR 1, 1.25, 1.5, 1.75 and 2, offscreen, and read
// back in device pixels.
#include "CellPictures.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Pictures = std::vector<QImage>; // one per look

Pictures Draw(const QTemporaryDir& dir, const char* ratio) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(ratio));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString prefix = dir.filePath(QStringLiteral("cells-") + QString::fromLatin1(ratio));
    p.start(QStringLiteral(DORVIK_CELL_PICTURES_PATH), {prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "drawing at " << ratio << " failed";
        return {};
    }
    Pictures out;
    for (int look = 0; look < 4; ++look)
        out.push_back(QImage(prefix + QStringLiteral("-%1.png").arg(look))
                          .convertToFormat(QImage::Format_RGB32));
    return out;
}

// The device pixels of row k's check area (the square of the row's height at
// its left), when row and border edges fall on whole device pixels.
QImage CheckArea(const QImage& window, int row, int ratio) {
    const int side = cells::kItemHeight * ratio;
    return window.copy(cells::kBorder * ratio, (cells::kBorder + row * cells::kItemHeight) * ratio,
                       side, side);
}

// The smallest rectangle of row k's band that holds every pixel other than
// the window colour: the box of the row, wherever its edges fell.
QImage BoxOfRow(const QImage& window, int row, double ratio) {
    // Device pixels wholly inside the row, the list's own frame left out.
    const int top =
        static_cast<int>(std::ceil((cells::kBorder + row * cells::kItemHeight) * ratio));
    const int bottom =
        static_cast<int>(std::floor((cells::kBorder + (row + 1) * cells::kItemHeight) * ratio));
    const int left = static_cast<int>(std::ceil(cells::kBorder * ratio));
    // The text starts one row height in; its first device column may hold ink.
    const int right =
        static_cast<int>(std::floor((cells::kBorder + cells::kItemHeight) * ratio)) - 1;
    int x0 = right, x1 = left - 1, y0 = bottom, y1 = top - 1;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (window.pixelColor(x, y) != cells::kWindow) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    return window.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Widths of the runs of one colour at each edge of a box, from the outside
// in, along the middle column or row: top, bottom, left, right.
struct Edges {
    int top, bottom, left, right;
};
Edges EdgeRun(const QImage& box, int skip, QColor topLeft, QColor bottomRight) {
    const int mx = box.width() / 2, my = box.height() / 2;
    auto run = [&](int x, int y, int dx, int dy, QColor c) {
        x += dx * skip;
        y += dy * skip;
        int n = 0;
        while (x >= 0 && y >= 0 && x < box.width() && y < box.height() &&
               box.pixelColor(x, y) == c) {
            ++n;
            x += dx;
            y += dy;
        }
        return n;
    };
    return {run(mx, 0, 0, 1, topLeft), run(mx, box.height() - 1, 0, -1, bottomRight),
            run(0, my, 1, 0, topLeft), run(box.width() - 1, my, -1, 0, bottomRight)};
}

int DarkPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 64;
    return n;
}

TEST(CheckListScale, RowsAreTheDescribedPictureScaledAtEveryRatio) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Pictures one = Draw(dir, "1");
    ASSERT_EQ(one.size(), 4u);
    ASSERT_EQ(one[0].width(), cells::kWidth);
    const struct {
        const char* text;
        double ratio;
    } ratios[] = {{"1.25", 1.25}, {"1.5", 1.5}, {"1.75", 1.75}, {"2", 2}};
    const char* lookNames[] = {"new 3D", "new flat", "classic 3D", "classic flat"};
    for (const auto& r : ratios) {
        const Pictures scaled = Draw(dir, r.text);
        ASSERT_EQ(scaled.size(), 4u) << r.text;
        for (int look = 0; look < 4; ++look) {
            SCOPED_TRACE(std::string(lookNames[look]) + " at " + r.text);
            const QImage& window = scaled[look];
            ASSERT_EQ(window.width(), static_cast<int>(std::lround(cells::kWidth * r.ratio)));
            const int n = static_cast<int>(r.ratio);
            if (n == r.ratio) {
                // Each described pixel an n x n block: the 1x cell upscaled.
                for (int row = 0; row < cells::kRows; ++row) {
                    const QImage base = CheckArea(one[look], row, 1);
                    EXPECT_TRUE(CheckArea(window, row, n) == base.scaled(base.size() * n,
                                                                         Qt::IgnoreAspectRatio,
                                                                         Qt::FastTransformation))
                        << "row " << row;
                }
            }
            // Every row of one state is the same device-pixel picture.
            std::map<int, QImage> first;
            for (int row = 0; row < cells::kRows; ++row) {
                const QImage box = BoxOfRow(window, row, r.ratio);
                auto [it, isFirst] = first.emplace(row % 3, box);
                if (!isFirst) {
                    EXPECT_TRUE(box == it->second)
                        << "row " << row << " differs from row " << row % 3;
                }
            }
            // The frame's edges are equally wide all round, ring by ring.
            const QImage& unchecked = first.at(0);
            const bool ctl3D = look % 2 == 0;
            std::vector<Edges> rings;
            if (ctl3D) {
                rings.push_back(EdgeRun(unchecked, 0, cells::kShadow, cells::kLight));
                rings.push_back(EdgeRun(unchecked, rings[0].top, Qt::black, cells::kFace));
            } else {
                const QColor ring = look == 1 ? cells::kShadow : QColor(Qt::black);
                rings.push_back(EdgeRun(unchecked, 0, ring, ring));
            }
            for (const Edges& e : rings) {
                EXPECT_GT(e.top, 0);
                EXPECT_EQ(e.bottom, e.top);
                EXPECT_EQ(e.left, e.top);
                EXPECT_EQ(e.right, e.top);
            }
            // The marks grow with the screen: more dark pixels than at 1x.
            const int markOne =
                DarkPixels(BoxOfRow(one[look], 1, 1)) - DarkPixels(BoxOfRow(one[look], 0, 1));
            const int markHere = DarkPixels(first.at(1)) - DarkPixels(first.at(0));
            EXPECT_GE(markHere, static_cast<int>(markOne * r.ratio * r.ratio * 0.75));
        }
    }
}

} // namespace
