// The reader of Windows executables made by MinGW-w64: the sections and
// COFF symbols from our own header reader (PeImage), the line table through
// libdwarf.
#include "tools/mapgen/DwarfLines.h"
#include "tools/mapgen/LinkMap.h"
#include "tools/mapgen/PeImage.h"

#include <algorithm>

namespace mapgen {

LinkMap ReadPeLinkMap(const std::string& executable) {
    const pe::Image image = pe::ReadImage(executable);
    const auto text = std::find_if(image.sections.begin(), image.sections.end(),
                                   [](const pe::Section& s) { return s.name == ".text"; });
    if (text == image.sections.end())
        throw Error("no code section (.text) in " + executable);

    LinkMap map;
    map.codeSize = text->virtualSize;
    map.hasEntryPoint = CodeOffset(image.entryPoint, text->virtualAddress, map.entryPoint);

    // COFF symbol values count from their section's start.
    for (const pe::Symbol& symbol : image.symbols) {
        const pe::Section* section = image.SectionOf(symbol);
        if (!symbol.IsDefinedFunction() || !section || !section->HoldsCode())
            continue;
        std::uint32_t offset = 0;
        if (!CodeOffset(std::uint64_t{section->virtualAddress} + symbol.value, text->virtualAddress,
                        offset))
            continue;
        std::string name = PublicName(symbol.name.c_str());
        if (!name.empty())
            map.publics.push_back({offset, std::move(name)});
    }
    SortPublics(map.publics);

    // Line table addresses are virtual addresses at the image base the
    // linker chose; offsets from the code section do not depend on it.
    map.lines = ReadDwarfLines(executable, image.imageBase + text->virtualAddress).Entries();
    return map;
}

} // namespace mapgen
