#pragma once
// The rows of every line table in an executable's DWARF sections.
#include "tools/mapgen/LinkMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mapgen {

// The rows of the line tables, each naming its file by number: a big
// executable has hundreds of thousands of rows and a few hundred files.
struct DwarfLines {
    struct Row {
        std::uint32_t offset;
        std::int32_t line;
        std::uint32_t file; // index into files
    };
    std::vector<std::string> files; // full paths, each once
    std::vector<Row> rows;          // in the tables' order

    // The map's line entries: the rows normalised (NormaliseLines).
    std::vector<LineEntry> Entries();
};

// Rows as the tables hold them, with offsets from codeStart, the virtual
// address of the code section; rows outside it and end-of-sequence rows are
// left out. No rows when the file has no DWARF. Throws Error for damaged
// debugging information.
DwarfLines ReadDwarfLines(const std::string& executable, std::uint64_t codeStart);

} // namespace mapgen
