#pragma once
// The platform's modal boxes: a message box with one OK button and the
// warning dialog with Abort and Retry. They are passed in to what shows them,
// so that tests hand in a recorder that answers at once.
#include "platform/forms/ModalResult.h"

#include <string>

namespace platform {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Modal message box with the text and one OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // Modal warning dialog with the buttons Abort and Retry; returns what the
    // user chose (closing the box counts as neither).
    virtual TModalResult MessageDlgAbortRetry(const std::string& text) = 0;
    // Modal question with the buttons Ok and Cancel; mrOk only when Ok was
    // chosen. Where no one can answer, the answer is Cancel: nothing is done
    // that was not confirmed.
    virtual TModalResult MessageDlgOkCancel(const std::string& text) {
        ShowMessage(text);
        return TModalResult::mrCancel;
    }
};

// The real boxes, over the active window, titled with the application's display name.
Dialogs& SystemDialogs();

} // namespace platform
