// The viewer's notice of new records for a screen reader: at most one a
// second, counting every record since the last, on a clock moved by hand.
#include "tools/traceview/NewRecordsNotice.h"

#include <gtest/gtest.h>

namespace {

using traceview::NewRecordsNotice;

TEST(NewRecordsNotice, AtMostOneNoticeASecondCountingEveryRecordSinceTheLast) {
    NewRecordsNotice notice;
    EXPECT_EQ(notice.WaitMs(0), -1); // nothing came: nothing to tell
    EXPECT_FALSE(notice.Take(0));

    notice.Arrived(4);
    EXPECT_EQ(notice.WaitMs(100), 0); // the first is told at once
    EXPECT_EQ(notice.Take(100).value_or(""), "4 new records");

    notice.Arrived(1);
    notice.Arrived(2);
    EXPECT_EQ(notice.WaitMs(400), 700);
    EXPECT_FALSE(notice.Take(400)); // within the second: waits, and keeps counting
    notice.Arrived(3);
    EXPECT_FALSE(notice.Take(1099));
    EXPECT_EQ(notice.Take(1100).value_or(""), "6 new records");

    notice.Arrived(1);
    EXPECT_EQ(notice.Take(5000).value_or(""), "1 new record");
    notice.Arrived(9);
    notice.Forget(); // came while nobody listened
    EXPECT_EQ(notice.WaitMs(9000), -1);
}

} // namespace

#include "tools/traceview/TraceViewWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace {

// The notice is what a screen reader reads: the window's announcer, named
// with it, while the viewer is the active window; Ctrl+Q closes the viewer.
TEST(NewRecordsNotice, TheActiveViewerTellsNewRecordsAndCtrlQClosesIt) {
    traceview::TraceViewWindow window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    traceview::TraceRow row;
    row.MessageText = "- Ok  ";
    window.AddRow(row);
    window.AddRow(row);
    window.ShowTaken();
    const QWidget* announcer = window.findChild<QWidget*>(QStringLiteral("platform_announcer"));
    ASSERT_NE(announcer, nullptr);
    EXPECT_EQ(announcer->accessibleName(), "2 new records");
    EXPECT_TRUE(announcer->isVisible());

    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
