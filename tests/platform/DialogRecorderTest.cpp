// The recorder that tests pass in place of the real boxes.
#include "tests/common/DialogRecorder.h"

#include <gtest/gtest.h>

using platform::TModalResult;

TEST(DialogRecorder, RecordsTextsAndAnswersAbortRetryFromItsQueueThenAbort) {
    DialogRecorder rec;
    platform::Dialogs& dialogs = rec;
    rec.QueueAbortRetryAnswer(TModalResult::mrRetry);
    dialogs.ShowMessage("- No Module  ");
    EXPECT_EQ(dialogs.MessageDlgAbortRetry("Error opening COM3: "), TModalResult::mrRetry);
    EXPECT_EQ(dialogs.MessageDlgAbortRetry("Error opening COM3: "), TModalResult::mrAbort);
    ASSERT_EQ(rec.Entries().size(), 3u);
    EXPECT_EQ(rec.Entries()[0].kind, DialogRecorder::Kind::Message);
    EXPECT_EQ(rec.Texts()[0], "- No Module  ");
    EXPECT_EQ(rec.Entries()[2].kind, DialogRecorder::Kind::AbortRetry);
}

// Each recorder sees only the boxes shown through it: two parts of one test
// (a link and its window, say) may record apart.
TEST(DialogRecorder, RecordersAreIndependentOfEachOther) {
    DialogRecorder outer;
    {
        DialogRecorder inner;
        inner.ShowMessage("inner");
        EXPECT_EQ(inner.Texts(), std::vector<std::string>{"inner"});
    }
    outer.ShowMessage("outer");
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"outer"});
}
