#pragma once
// The headers of a 64-bit Windows executable (PE32+) as MinGW-w64 links it:
// the image base, the entry point, the sections with their long names
// ("/4") resolved through the COFF string table, and the COFF symbol table.
// Only the standard library: it builds wherever mapgen does.
#include <cstdint>
#include <string>
#include <vector>

namespace mapgen::pe {

struct Section {
    std::string name;
    std::uint32_t virtualAddress = 0; // relative to the image base
    std::uint32_t virtualSize = 0;
    std::uint32_t characteristics = 0;
    bool HoldsCode() const;
};

struct Symbol {
    std::string name;
    std::uint32_t value = 0;        // offset in its section
    std::int16_t sectionNumber = 0; // 1-based; 0 and below name no section
    std::uint16_t type = 0;
    std::uint8_t storageClass = 0;
    // A routine defined in the image, global or file-local.
    bool IsDefinedFunction() const;
};

struct Image {
    std::uint16_t machine = 0;
    std::uint64_t imageBase = 0;
    std::uint32_t entryPoint = 0; // relative to the image base
    std::vector<Section> sections;
    std::vector<Symbol> symbols;
    // The section of a symbol, or nullptr when its number names none.
    const Section* SectionOf(const Symbol& symbol) const;
};

// "MZ", and at the offset the DOS header gives, "PE\0\0".
bool HasPeSignature(const std::string& path);

// Reads the headers and symbols. Throws mapgen::Error naming the file and
// what is wrong: not a PE32+ image, or a header that points past the file.
Image ReadImage(const std::string& path);

} // namespace mapgen::pe
