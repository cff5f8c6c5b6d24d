#pragma once
// What the cell pictures of the check list hold, shared by the program that
// draws them and the test that reads them.
#include <QColor>

namespace cells {

// Distinct shades for every role, so a pixel tells which role painted it.
inline const QColor kWindow(255, 255, 255), kFace(192, 192, 192), kShadow(128, 128, 128),
    kLight(240, 240, 240), kText(0, 0, 1);

constexpr int kRows = 9;    // unchecked, checked, grayed, three times
constexpr int kWidth = 120; // logical width of the list
constexpr int kBorder = 2;  // the 3D single border on each side
constexpr int kItemHeight = 16;

} // namespace cells
