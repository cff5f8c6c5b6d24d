#pragma once
// Dialogs that show nothing: they record every text and answer at once.
// Abort/Retry answers come from a queue, Abort when it is empty; Ok/Cancel
// answers from another, Ok when it is empty.
#include "platform/widgets/Dialogs.h"

#include <deque>
#include <string>
#include <vector>

class DialogRecorder final : public platform::Dialogs {
public:
    enum class Kind { Message, AbortRetry, OkCancel };
    struct Entry {
        Kind kind;
        std::string text;
    };

    void ShowMessage(const std::string& text) override;
    platform::TModalResult MessageDlgAbortRetry(const std::string& text) override;
    // Answers from their own queue, Ok when it is empty.
    platform::TModalResult MessageDlgOkCancel(const std::string& text) override;

    void QueueAbortRetryAnswer(platform::TModalResult answer) { answers_.push_back(answer); }
    void QueueOkCancelAnswer(platform::TModalResult answer) { okCancelAnswers_.push_back(answer); }

    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<std::string> Texts() const; // all recorded texts, in order
    void Clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
    std::deque<platform::TModalResult> answers_;
    std::deque<platform::TModalResult> okCancelAnswers_;
};
