#pragma once
// The link map of an executable: its code symbols and source line table,
// with offsets relative to the start of the code section (.text), in the
// text layout the trace facility's reader expects.
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace mapgen {

struct PublicSymbol {
    std::uint32_t offset;
    std::string name; // demangled, at most 99 characters
};

struct LineEntry {
    std::uint32_t offset;
    std::int32_t line;
    std::string file; // source path as the line table names it
};

struct LinkMap {
    std::uint32_t codeSize = 0;
    std::vector<PublicSymbol> publics; // ascending offsets
    std::vector<LineEntry> lines;      // ascending offsets, one per address
    bool hasEntryPoint = false;
    std::uint32_t entryPoint = 0;
};

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the ELF symbol table and the DWARF line table. Throws Error.
LinkMap ReadLinkMap(const std::string& executable);

// Writes the map text, CR LF line ends.
void WriteLinkMap(std::ostream& out, const LinkMap& map);

// Public symbol order: ascending offset; rows with equal offsets by name.
// Line rows arrive in line-table order; sorted by offset, the last row at an
// address owns it, and rows of line 0 (no source line) are dropped.
void SortPublics(std::vector<PublicSymbol>& publics);
void NormaliseLines(std::vector<LineEntry>& lines);


} // namespace mapgen
