#pragma once
// The check list control: TCheckListBox with its item list TCheckListStrings.
#include "checklist/CheckListBox.h"
#include "checklist/CheckListStrings.h"
#include "checklist/CheckListTypes.h"
