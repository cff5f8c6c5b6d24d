#include "tests/common/DialogRecorder.h"

void DialogRecorder::ShowMessage(const std::string& text) {
    entries_.push_back({Kind::Message, text});
}

platform::TModalResult DialogRecorder::MessageDlgAbortRetry(const std::string& text) {
    entries_.push_back({Kind::AbortRetry, text});
    if (answers_.empty())
        return platform::TModalResult::mrAbort;
    const platform::TModalResult answer = answers_.front();
    answers_.pop_front();
    return answer;
}

platform::TModalResult DialogRecorder::MessageDlgOkCancel(const std::string& text) {
    entries_.push_back({Kind::OkCancel, text});
    if (okCancelAnswers_.empty())
        return platform::TModalResult::mrOk;
    const platform::TModalResult answer = okCancelAnswers_.front();
    okCancelAnswers_.pop_front();
    return answer;
}

std::vector<std::string> DialogRecorder::Texts() const {
    std::vector<std::string> texts;
    for (const Entry& e : entries_)
        texts.push_back(e.text);
    return texts;
}
