// The trace facility's path rules on Windows paths: the executable's file
// name that records carry, the map's name beside it, and the unit file names
// of the map. They are the same on every system, so the Windows test
// program runs these tables as well.
#include "tests/common/WindowsPathCases.h"
#include "trace/MapText.h"

#include <gtest/gtest.h>

namespace {

TEST(PathRules, CutWindowsPathsAtBackslashesSlashesAndTheDriveColon) {
    for (const auto& c : windowspaths::MapNameCases) {
        EXPECT_EQ(maptext::FileNamePart(c.exe), c.fileName) << c.exe;
        EXPECT_EQ(maptext::MapFileNameFor(c.exe), c.mapName) << c.exe;
    }
    for (const auto& c : windowspaths::UnitNameCases)
        EXPECT_EQ(maptext::UnitFileName(c.header), c.unitFile) << c.header;
}

} // namespace
