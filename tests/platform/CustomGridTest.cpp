/*
 * Drives platform::TCustomGrid with simulated mouse and key events and checks the selected row,
 * the scroll position and the event handlers. The tests that click or scroll show the grid first,
 * because they depend on its window and its laid-out height. The last two send hand-made
 * QKeyEvents straight to the grid, which lets them choose the auto-repeat mark and the time stamp
 * that KeyAutoRepeat is judged by.
 */
#include "platform/widgets/CustomGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

TEST(CustomGrid, BorderWidthsMatchTheFrame) {
    platform::TCustomGrid grid;
    struct Case {
        platform::TBorderStyle style;
        bool ctl3D;
        int width;
    };
    // BorderWidth counts both sides: 4 is a frame of 2 on each side and 2 a frame of 1. With
    // bsNone it is 0 even while Ctl3D is on.
    for (Case c : {Case{platform::bsSingle, true, 4}, Case{platform::bsSingle, false, 2},
                   Case{platform::bsNone, true, 0}}) {
        grid.SetBorderStyle(c.style);
        grid.SetCtl3D(c.ctl3D);
        EXPECT_EQ(grid.BorderWidth(), c.width);
        EXPECT_EQ(grid.frameWidth() * 2, c.width);
    }
}

TEST(CustomGrid, PressesPickRowsAndADoubleClickIsReportedInsteadOfTheSecondSelection) {
    platform::TCustomGrid grid;
    grid.SetDefaultRowHeight(10);
    grid.SetRowCount(5);
    grid.resize(100, 34);
    grid.show();
    // The clicks below go to the window handle, which exists only once the grid has been shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.VisibleRowCount(), 3);
    int dbl = 0, downs = 0;
    grid.OnDblClick = [&](QObject*) { ++dbl; };
    grid.OnMouseDown = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++downs; };
    // Rows are measured in the viewport but clicks in the window, so the frame's offset has to be
    // added. With rows of 10, y = 15 hits row 1, y = 25 row 2 and y = 5 row 0.
    auto at = [&](int y) { return grid.viewport()->mapTo(&grid, QPoint(5, y)); };
    QTest::mouseClick(grid.windowHandle(), Qt::LeftButton, {}, at(15));
    EXPECT_EQ(grid.Row(), 1);
    QTest::mouseClick(grid.windowHandle(), Qt::RightButton, {}, at(25));
    // The right button reports its press but leaves the selection where it was.
    EXPECT_EQ(grid.Row(), 1);
    QTest::mouseDClick(grid.windowHandle(), Qt::LeftButton, {}, at(5));
    EXPECT_EQ(dbl, 1);
    // One press each from the left and the right click, and two from the double click.
    EXPECT_EQ(downs, 4);
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_TRUE(grid.hasFocus());
}

TEST(CustomGrid, KeysMoveRowAndScrollItIntoView) {
    platform::TCustomGrid grid;
    grid.SetDefaultRowHeight(10);
    grid.SetRowCount(20);
    grid.resize(100, 34);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row, top;
    };
    // The steps share one grid, so each starts from the row and top the one before it left. Three
    // rows are visible: PageDown goes from 1 to 4 and scrolls only until row 4 is the last one
    // shown, so the top is 2. PageUp goes from 19 to 16, which lies above top 17 and becomes the
    // new top. End and Home need Ctrl to change the row, and the last top is 20 - 3 = 17.
    const Step steps[] = {{Qt::Key_Down, {}, 1, 0},
                          {Qt::Key_PageDown, {}, 4, 2},
                          {Qt::Key_End, {}, 4, 2},
                          {Qt::Key_End, Qt::ControlModifier, 19, 17},
                          {Qt::Key_Down, {}, 19, 17},
                          {Qt::Key_PageUp, {}, 16, 16},
                          {Qt::Key_Home, Qt::ControlModifier, 0, 0},
                          {Qt::Key_Up, {}, 0, 0}};
    for (const Step& s : steps) {
        QTest::keyClick(&grid, s.key, s.mods);
        EXPECT_EQ(grid.Row(), s.row) << s.key;
        EXPECT_EQ(grid.TopRow(), s.top) << s.key;
    }
    EXPECT_TRUE(grid.verticalScrollBar()->hasTracking() == grid.ThumbTracking());
}

TEST(CustomGrid, KeyHandlersSeeWhetherTheKeyIsAnAutoRepeatAlsoAroundANestedKey) {
    platform::TCustomGrid grid;
    auto send = [&](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        // sendEvent returns only after the handlers have run, so a call made from inside a handler
        // is truly nested.
        QApplication::sendEvent(&grid, &event);
    };
    std::vector<std::string> seen;
    auto note = [&](const char* what) {
        seen.push_back(what + std::to_string(grid.KeyAutoRepeat()));
    };
    grid.OnKeyDown = [&](QObject*, int&, Qt::KeyboardModifiers) {
        note("down");
        // Only the first note starts the nested key. By the time the nested handler has made its
        // own note the size is 2, which stops further nesting.
        if (seen.size() == 1) {
            send(QEvent::KeyPress, true); // a repeat handled inside this handler, as in a wait
            note("down");
        }
    };
    grid.OnKeyPress = [&](QObject*, char&) { note("char"); };
    grid.OnKeyUp = [&](QObject*, int&, Qt::KeyboardModifiers) { note("up"); };
    send(QEvent::KeyPress, false);
    send(QEvent::KeyRelease, true);
    send(QEvent::KeyRelease, false);
    // The outer press notes down0, then the nested repeat gives down1 and char1. Back in the outer
    // handler the flag must be 0 again, for both its second note and its char0.
    EXPECT_EQ(seen, (std::vector<std::string>{"down0", "down1", "char1", "down0", "char0", "up1",
                                              "up0"}));
    // Outside key handling the flag is off.
    EXPECT_FALSE(grid.KeyAutoRepeat());
}

TEST(CustomGrid, AReleaseAndAPressOfTheSameKeyWithOneTimeStampAreAnAutoRepeat) {
    struct Key {
        QEvent::Type type;
        int key;
        quint64 time;
    };
    const auto release = QEvent::KeyRelease;
    const auto press = QEvent::KeyPress;
    struct Case {
        const char* what;
        std::vector<Key> keys; // the press last, none of them marked as a repeat
        bool repeat;
    } cases[] = {
        {"repeat as the X server sends it",
         {{release, Qt::Key_Return, 100}, {press, Qt::Key_Return, 100}},
         true},
        {"released and pressed again",
         {{release, Qt::Key_Return, 100}, {press, Qt::Key_Return, 101}},
         false},
        {"events without time stamps",
         {{release, Qt::Key_Return, 0}, {press, Qt::Key_Return, 0}},
         false},
        {"another key released", {{release, Qt::Key_A, 100}, {press, Qt::Key_Return, 100}}, false},
        {"a press between",
         {{release, Qt::Key_Return, 100}, {press, Qt::Key_A, 100}, {press, Qt::Key_Return, 100}},
         false},
    };
    // A new grid for each case, so that no key remembered from an earlier case can pair with this
    // one.
    for (const Case& c : cases) {
        platform::TCustomGrid grid;
        bool repeat = false;
        grid.OnKeyDown = [&](QObject*, int&, Qt::KeyboardModifiers) {
            // Runs at every press, so the value left at the end belongs to the last press, the one
            // the case is about.
            repeat = grid.KeyAutoRepeat();
        };
        for (const Key& k : c.keys) {
            QKeyEvent event(k.type, k.key, Qt::NoModifier);
            // An event built by hand carries time 0, which the third case expects to count as no
            // time stamp.
            event.setTimestamp(k.time);
            QApplication::sendEvent(&grid, &event);
        }
        EXPECT_EQ(repeat, c.repeat) << c.what;
    }
}

} // namespace
