#pragma once
// Enumerations and event types of the check list control.
#include "checklist/CheckState.h"
#include "platform/forms/Event.h"

enum TCheckStyle { csAutoDetect = 0, csNew = 1, csWin31 = 2 };
enum TCheckMode { cmCheckboxClick = 0, cmDoubleClick = 1, cmBoth = 2 };
enum TCheckOrder { coCheckUncheck = 0, coCheckUncheckGray = 1, coCheckGrayUncheck = 2 };

// Called before a toggle is applied; the handler may replace NewState.
using TStateChangeEvent =
    platform::TEvent<QObject* /*Sender*/, int /*Index*/, TCheckState& /*NewState*/>;
// Called after a toggle was applied.
using TStateChangedEvent =
    platform::TEvent<QObject* /*Sender*/, int /*Index*/, TCheckState /*State*/>;
