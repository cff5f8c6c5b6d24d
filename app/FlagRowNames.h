#pragma once
// The names of the flag rows as the window finds them at start, for a program
// without a window: the 16 names of the window's layout, replaced by the lines
// of gem.dat when that file can be read.
#include "checklist/CheckListStrings.h"

void LoadFlagRowNames(TCheckListStrings& Items);

// The 16 names of the window's layout alone.
void LoadLayoutRowNames(TCheckListStrings& Items);
