#pragma once

// The check state of one list item.
enum TCheckState { csUnchecked = 0, csChecked = 1, csGrayed = 2 };
