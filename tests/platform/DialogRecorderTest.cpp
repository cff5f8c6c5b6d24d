#include "platform/Dialogs.h"

#include <gtest/gtest.h>

using platform::DialogRecorder;
using platform::TModalResult;

TEST(DialogRecorder, RecordsTextsAndAnswersAbortRetryFromItsQueueThenAbort) {
    DialogRecorder rec;
    rec.QueueAbortRetryAnswer(TModalResult::mrRetry);
    platform::ShowMessage("- No Module  ");
    EXPECT_EQ(platform::MessageDlgAbortRetry("Error opening COM3: "), TModalResult::mrRetry);
    EXPECT_EQ(platform::MessageDlgAbortRetry("Error opening COM3: "), TModalResult::mrAbort);
    ASSERT_EQ(rec.Entries().size(), 3u);
    EXPECT_EQ(rec.Entries()[0].kind, DialogRecorder::Kind::Message);
    EXPECT_EQ(rec.Texts()[0], "- No Module  ");
    EXPECT_EQ(rec.Entries()[2].kind, DialogRecorder::Kind::AbortRetry);
}

TEST(DialogRecorder, NestedRecorderShadowsTheOuterOneUntilItEnds) {
    DialogRecorder outer;
    {
        DialogRecorder inner;
        platform::ShowMessage("inner");
        EXPECT_EQ(inner.Texts().size(), 1u);
    }
    platform::ShowMessage("outer");
    ASSERT_EQ(outer.Texts().size(), 1u);
    EXPECT_EQ(outer.Texts()[0], "outer");
}
