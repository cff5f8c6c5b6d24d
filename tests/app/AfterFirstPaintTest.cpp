// The step the program runs once its main window is on screen (the link
// map's reading) comes after the window's first paint, once.
#include "app/AfterFirstPaint.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include <vector>

namespace {

// Counts its paint events, so a step can note how many came before it ran.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

TEST(AfterFirstPaint, RunsOnceAfterTheWindowsFirstPaint) {
    PaintCounter window;
    window.resize(200, 100);
    window.show();
    std::vector<int> paintsSeen;
    // One entry is added per run, holding the paint count at that moment: the size tells how often
    // the step ran, the first value whether a paint came before.
    AfterFirstPaint(&window, [&] { paintsSeen.push_back(window.paints); });
    EXPECT_TRUE(paintsSeen.empty()) << "not before the event loop has run";
    const QDeadlineTimer deadline(10000);
    // A step that never comes ends the wait after ten seconds and fails the assertion below,
    // instead of hanging.
    while (paintsSeen.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(paintsSeen.size(), 1u);
    EXPECT_GE(paintsSeen[0], 1) << "the window was painted first";
    window.update();
    QCoreApplication::processEvents();
    EXPECT_EQ(paintsSeen.size(), 1u) << "once";
}

TEST(AfterFirstPaint, AWindowClosedBeforeItIsPaintedDropsTheStep) {
    bool ran = false;
    {
        // The inner scope destroys the window before any event is processed.
        QWidget window;
        window.show();
        AfterFirstPaint(&window, [&] { ran = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
