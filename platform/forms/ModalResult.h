#pragma once
// How a modal form or box was left.
namespace platform {

enum class TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4 };

} // namespace platform
