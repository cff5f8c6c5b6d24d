#pragma once
// The rows of every line table in an executable's DWARF sections.
#include "tools/mapgen/LinkMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mapgen {

// Rows as the tables hold them (not yet normalised), with offsets from
// codeStart, the virtual address of the code section; rows outside it and
// end-of-sequence rows are left out. Empty when the file has no DWARF.
// Throws Error for damaged debugging information.
std::vector<LineEntry> ReadDwarfLines(const std::string& executable, std::uint64_t codeStart);

} // namespace mapgen
