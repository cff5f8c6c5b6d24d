#pragma once
// The link map of an executable: its code symbols and source line table,
// with offsets relative to the start of the code section (.text), in the
// text layout the trace facility's reader expects. Reads ELF executables
// (Linux) and 64-bit PE executables made by MinGW-w64 (Windows).
#include <algorithm>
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

// Reads the symbol table and the DWARF line table of an ELF or PE
// executable. Throws Error: for a file of another kind ("not an executable
// this tool reads"), and for one without line information, so no map is
// written that would label every trace record with line 0.
LinkMap ReadLinkMap(const std::string& executable);

// The two readers behind ReadLinkMap. A mapgen built on Windows has no ELF
// reader (libelf is not at hand there).
LinkMap ReadElfLinkMap(const std::string& executable);
LinkMap ReadPeLinkMap(const std::string& executable);

// Writes the map text, CR LF line ends.
void WriteLinkMap(std::ostream& out, const LinkMap& map);

// Public symbol order: ascending offset; rows with equal offsets by name.
// Line rows arrive in line-table order; sorted by offset, the last row at an
// address owns it, and rows of line 0 (no source line) are dropped.
void SortPublics(std::vector<PublicSymbol>& publics);
template <class Row> void NormaliseLines(std::vector<Row>& lines);

// The name a code symbol shows under in the map: demangled, at most 99
// characters. Empty for a symbol left out: a name holding one of the map
// reader's landmarks would end a section early or move the marker.
std::string PublicName(const char* raw);

// The offset of an address in the code section starting at codeStart, when
// it lies there and fits the map's 8 hexadecimal digits.
bool CodeOffset(std::uint64_t address, std::uint64_t codeStart, std::uint32_t& offset);

template <class Row> void NormaliseLines(std::vector<Row>& lines) {
    constexpr std::int32_t MaxLineNumber = 999999; // six columns
    std::erase_if(lines, [](const Row& e) { return e.line <= 0 || e.line > MaxLineNumber; });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Row& a, const Row& b) { return a.offset < b.offset; });
    // Keep the last row of each address: reverse, keep firsts, reverse back.
    std::reverse(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end(),
                            [](const Row& a, const Row& b) { return a.offset == b.offset; }),
                lines.end());
    std::reverse(lines.begin(), lines.end());
}

} // namespace mapgen
