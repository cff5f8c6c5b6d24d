#pragma once
// The platform's modal boxes: a message box with one OK button and the
// warning dialog with Abort and Retry. Tests install a DialogRecorder, which
// records every text and answers at once instead of showing anything.
#include <deque>
#include <string>
#include <vector>

namespace platform {

enum class TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4 };

// Modal message box with the text and one OK button. The title is the
// application's display name.
void ShowMessage(const std::string& text);

// Modal warning dialog with the buttons Abort and Retry; returns what the user chose
// (closing the box counts as neither).
TModalResult MessageDlgAbortRetry(const std::string& text);

// While one exists, the boxes above are not shown: their texts are recorded
// and they answer at once. Abort/Retry answers come from a queue, Abort when it is empty.
class DialogRecorder {
public:
    enum class Kind { Message, AbortRetry };
    struct Entry {
        Kind kind;
        std::string text;
    };

    DialogRecorder();
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    void QueueAbortRetryAnswer(TModalResult answer) { answers_.push_back(answer); }

    const std::vector<Entry>& Entries() const { return entries_; }
    std::vector<std::string> Texts() const;  // all recorded texts, in order
    void Clear() { entries_.clear(); }

    // Called by the boxes.
    void Record(Kind kind, const std::string& text) { entries_.push_back({kind, text}); }
    TModalResult NextAnswer();

    static DialogRecorder* Current();

private:
    std::vector<Entry> entries_;
    std::deque<TModalResult> answers_;
    DialogRecorder* previous_;
};

} // namespace platform
