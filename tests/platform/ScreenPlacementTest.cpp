// Windows open on the screen's available area, at their layout's place when
// they fit there.
#include "platform/forms/Form.h"
#include "platform/forms/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(ScreenPlacement, TheLayoutsPlaceIsKeptWhereItFitsElseTheWindowMovesOntoTheScreen) {
    struct Screen {
        int width, height;
    };
    const QRect windows[] = {QRect(314, 266, 435, 300), QRect(200, 108, 435, 300)};
    for (const Screen screen : {Screen{1366, 768}, Screen{1920, 1080}, Screen{1024, 768}}) {
        for (double scale : {1.0, 1.5, 2.0}) {
            // The available area in the window's own pixels, a panel of 28
            // device pixels at the bottom.
            const QRect available(0, 0, qRound(screen.width / scale),
                                  qRound((screen.height - 28) / scale));
            for (const QRect& window : windows) {
                SCOPED_TRACE(testing::Message() << screen.width << "x" << screen.height << " at "
                                                << scale << ", window at " << window.y());
                const QRect placed = platform::PlaceInside(window, available);
                EXPECT_TRUE(available.contains(placed));
                EXPECT_EQ(placed.size(), window.size());
                if (available.contains(window))
                    EXPECT_EQ(placed, window);
                // Moved no further than it must.
                EXPECT_LE(std::abs(placed.left() - window.left()),
                          std::max(0, window.right() - available.right()));
                EXPECT_LE(std::abs(placed.top() - window.top()),
                          std::max(0, window.bottom() - available.bottom()));
            }
        }
    }
    // 100 % on 1024 x 768: the main window keeps its place.
    EXPECT_EQ(platform::PlaceInside(windows[0], QRect(0, 0, 1024, 740)), windows[0]);
    // Larger than the area: it fills it.
    EXPECT_EQ(platform::PlaceInside(QRect(50, 50, 900, 700), QRect(0, 0, 683, 370)),
              QRect(0, 0, 683, 370));
}

TEST(ScreenPlacement, AFormShownPartlyOffTheScreenOpensInsideItsAvailableArea) {
    platform::TForm form;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    form.move(available.right() - 100, available.bottom() - 100);
    form.resize(435, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_TRUE(available.contains(form.frameGeometry())) << form.frameGeometry().y();
    EXPECT_EQ(form.size(), QSize(435, 300));
}

} // namespace

namespace {

// Qt places a top-level window by its frame's corner and sizes its client
// area: the frame (title bar included) goes inside, the client area gives up
// what the frame needs.
TEST(ScreenPlacement, TheFrameWithItsTitleBarGoesInsideAndTheClientAreaShrinksByWhatItMust) {
    const QMargins frame(1, 20, 1, 5);
    struct Case {
        QRect window, available, placed;
    } cases[] = {
        // 100 % on 1366 x 768: the layout's place, frame and all.
        {QRect(314, 266, 435, 300), QRect(0, 0, 1366, 768), QRect(314, 266, 435, 300)},
        // 150 %: 911 x 512 logical; the frame's bottom, not the client's, at 512.
        {QRect(314, 266, 435, 300), QRect(0, 0, 911, 512), QRect(314, 187, 435, 300)},
        // 200 %: 683 x 384; the viewer's 1000 x 500 shrinks to the area less its frame.
        {QRect(0, 0, 1000, 500), QRect(0, 0, 683, 384), QRect(0, 0, 681, 359)},
    };
    for (const Case& c : cases) {
        const QRect placed = platform::PlaceFramedInside(c.window, frame, c.available);
        EXPECT_EQ(placed, c.placed);
        EXPECT_TRUE(c.available.contains(QRect(placed.topLeft(), placed.size().grownBy(frame))));
    }
}

} // namespace
