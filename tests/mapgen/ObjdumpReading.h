#pragma once
// A reading of an executable (PE or ELF) independent of mapgen: the symbols
// and the decoded line table as x86_64-w64-mingw32-objdump prints them, turned
// into what the link map must hold by the map's own rules. Compared with the
// map text that mapgen wrote for the same executable.
#include <cstdint>
#include <string>
#include <vector>

namespace objdumpreading {

struct Public {
    std::uint32_t offset;
    std::string name;
    auto operator<=>(const Public&) const = default;
};

struct Line {
    std::uint32_t offset;
    std::int32_t line;
    std::string file; // file name without its directory
    auto operator<=>(const Line&) const = default;
};

struct Reading {
    std::vector<Public> publics; // ascending
    std::vector<Line> lines;     // ascending offsets, one per offset
};

// Runs objdump (-h, -t -C, --dwarf=decodedline) on a PE or ELF executable. Throws
// std::runtime_error when objdump fails or prints no code section.
Reading FromObjdump(const std::string& objdump, const std::string& executable);

// The publics and line entries of a map file, read with the trace
// facility's field rules.
Reading FromMap(const std::string& mapFile);

// What differs, one text per difference (at most a few of each kind); empty
// when the two readings agree.
std::vector<std::string> Differences(const Reading& objdump, const Reading& map);

} // namespace objdumpreading
