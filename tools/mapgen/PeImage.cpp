/*
 * Decodes a PE32+ file by following its headers: the DOS header gives the place of the PE header,
 * which in turn gives the places of the symbol, string and section tables. ReadImage fetches each
 * part through FileParts, which throws when a range passes the end of the file, and picks fields
 * out by byte offset. The string table has to be loaded before sections and symbols are decoded,
 * because the names of both may refer to it. The finished Image then answers which symbols are
 * functions and which section holds them.
 */
#include "tools/mapgen/PeImage.h"

#include "platform/os/LittleEndian.h"
#include "tools/mapgen/LinkMap.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace mapgen::pe {

namespace {

constexpr std::uint16_t Pe32PlusMagic = 0x20B;
constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::uint32_t ScnCntCode = 0x00000020;
constexpr std::uint32_t ScnMemExecute = 0x20000000;
// Bits 4 and 5 of a COFF type hold the derived type, so the mask has to cover both: an array,
// 0x30, also has the function bit 0x20 set.
constexpr std::uint16_t DtypeMask = 0x30;
constexpr std::uint16_t DtypeFunction = 0x20;
constexpr std::uint8_t ClassExternal = 2;
constexpr std::uint8_t ClassStatic = 3;
constexpr std::size_t FileHeaderSize = 20;
constexpr std::size_t SectionHeaderSize = 40;
// Symbol records are packed at 18 bytes, a size that an ordinary aligned struct would not have, so
// fields are read by offset.
constexpr std::size_t SymbolSize = 18;

// Reads parts of one file; every read is checked against its size, so a
// header that points past the end is reported, never followed.
class FileParts {
public:
    explicit FileParts(const std::string& path) : path_(path) {
        in_.open(path, std::ios::binary);
        if (!in_)
            throw Error("cannot open " + path);
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::uint64_t>(in_.tellg());
    }

    std::vector<std::uint8_t> Read(std::uint64_t offset, std::uint64_t count, const char* what) {
        // Written as a subtraction because offset + count could wrap; the first test keeps size_ -
        // offset from going below zero. It comes before the vector is made, so a damaged count is
        // refused without allocating for it.
        if (offset > size_ || count > size_ - offset)
            throw Error(path_ + ": damaged Windows executable: the " + std::string(what) +
                        " lies past the end of the file");
        std::vector<std::uint8_t> bytes(count);
        in_.seekg(static_cast<std::streamoff>(offset));
        if (count &&
            !in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count)))
            throw Error("cannot read " + path_);
        return bytes;
    }

private:
    std::string path_;
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// Keeps 32 bits at most; the 8-byte image base therefore calls GetLE directly.
std::uint32_t le(const std::uint8_t* p, int bytes) {
    return static_cast<std::uint32_t>(platform::GetLE(p, bytes));
}

// A name of 8 bytes, NUL-padded (and not terminated when it fills them).
std::string shortName(const std::uint8_t* p) {
    const auto* chars = reinterpret_cast<const char*>(p);
    return std::string(chars, std::find(chars, chars + 8, '\0'));
}

std::string fromStringTable(const std::vector<std::uint8_t>& table, std::uint64_t offset) {
    // Offsets count from the table's start, and its first 4 bytes hold its size, so the first name
    // is at 4. An empty result means that there is no such name, and with no table loaded every
    // offset gives that.
    if (offset < 4 || offset >= table.size())
        return {};
    const auto* begin = reinterpret_cast<const char*>(table.data()) + offset;
    const auto* end = reinterpret_cast<const char*>(table.data()) + table.size();
    return std::string(begin, std::find(begin, end, '\0'));
}

} // namespace

bool Section::HoldsCode() const {
    // Either flag is enough.
    return (characteristics & (ScnCntCode | ScnMemExecute)) != 0;
}

bool Symbol::IsDefinedFunction() const {
    // Section number 0 marks an undefined symbol, and the negative ones mark absolute and
    // debugging symbols.
    return sectionNumber > 0 && (type & DtypeMask) == DtypeFunction &&
           (storageClass == ClassExternal || storageClass == ClassStatic);
}

const Section* Image::SectionOf(const Symbol& symbol) const {
    if (symbol.sectionNumber <= 0 ||
        static_cast<std::size_t>(symbol.sectionNumber) > sections.size())
        return nullptr;
    // Number 1 is sections[0]. The pointer goes into this Image and holds only while the Image
    // lives and its sections are not changed.
    return &sections[static_cast<std::size_t>(symbol.sectionNumber) - 1];
}

bool HasPeSignature(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint8_t dos[64] = {};
    // A file shorter than the DOS header gives false here, where ReadImage would throw.
    if (!in.read(reinterpret_cast<char*>(dos), sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return false;
    in.seekg(le(dos + 0x3C, 4));
    char signature[4] = {};
    // The length is given because the signature contains NULs; a view made from the bare literal
    // would end after "PE".
    return in.read(signature, 4) && std::string_view(signature, 4) == std::string_view("PE\0\0", 4);
}

Image ReadImage(const std::string& path) {
    FileParts file(path);
    const auto dos = file.Read(0, 64, "DOS header");
    const std::uint32_t peOffset = le(dos.data() + 0x3C, 4);
    // 26 bytes: the signature, the COFF header and the magic that opens the optional header, which
    // tells 32-bit from 64-bit files before anything laid out differently is read.
    const auto head = file.Read(peOffset, 4 + FileHeaderSize + 2, "PE header");
    if (std::string_view(reinterpret_cast<const char*>(head.data()), 4) !=
        std::string_view("PE\0\0", 4))
        throw Error(path + ": not an executable this tool reads");

    const std::uint8_t* coff = head.data() + 4;
    Image image;
    image.machine = static_cast<std::uint16_t>(le(coff, 2));
    const std::uint32_t sectionCount = le(coff + 2, 2);
    const std::uint32_t symbolTable = le(coff + 8, 4);
    const std::uint32_t symbolCount = le(coff + 12, 4);
    const std::uint32_t optionalSize = le(coff + 16, 2);
    const std::uint32_t magic = le(coff + FileHeaderSize, 2);
    if (magic == Pe32Magic)
        throw Error(path + ": not an executable this tool reads (a 32-bit Windows executable; "
                           "mapgen reads 64-bit ones, PE32+)");
    // 32 bytes reach just to the end of the image base (bytes 24 to 31), the last field used here.
    if (magic != Pe32PlusMagic || optionalSize < 32)
        throw Error(path + ": not an executable this tool reads (no PE32+ optional header)");

    const std::uint64_t optionalAt = std::uint64_t{peOffset} + 4 + FileHeaderSize;
    const auto optional = file.Read(optionalAt, 32, "optional header");
    image.entryPoint = le(optional.data() + 16, 4);
    image.imageBase = platform::GetLE(optional.data() + 24, 8);

    // The string table follows the symbols; long section names and long
    // symbol names are offsets into it.
    std::vector<std::uint8_t> strings;
    std::vector<std::uint8_t> symbols;
    if (symbolTable != 0) {
        symbols = file.Read(symbolTable, std::uint64_t{symbolCount} * SymbolSize, "symbol table");
        // Widened before multiplying, as 18 times a 32-bit count can pass 32 bits. With 1000
        // symbols at 1024, the strings start at 1024 + 18000 = 19024.
        const std::uint64_t stringsAt = symbolTable + std::uint64_t{symbolCount} * SymbolSize;
        const auto size = file.Read(stringsAt, 4, "string table");
        const std::uint32_t stringsSize = le(size.data(), 4);
        // The stored size includes its own 4 bytes; a smaller value leaves the table empty, so
        // long names are not resolved.
        if (stringsSize >= 4)
            strings = file.Read(stringsAt, stringsSize, "string table");
    }

    // The optional header varies in length, so its stated size leads to the sections: a PE header
    // at 128 and a size of 240 give 128 + 24 + 240 = 392.
    const auto table = file.Read(optionalAt + optionalSize,
                                 std::uint64_t{sectionCount} * SectionHeaderSize, "section table");
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        const std::uint8_t* s = table.data() + i * SectionHeaderSize;
        Section section;
        section.name = shortName(s);
        std::uint64_t offset = 0;
        const char* digits = section.name.data() + 1;
        const char* end = section.name.data() + section.name.size();
        // A name that the string table does not hold stays as it is: only
        // the code section matters, and its name is short.
        if (section.name.size() > 1 && section.name[0] == '/' &&
            std::from_chars(digits, end, offset).ptr == end) {
            std::string longName = fromStringTable(strings, offset);
            if (!longName.empty())
                section.name = std::move(longName);
        }
        section.virtualSize = le(s + 8, 4);
        section.virtualAddress = le(s + 12, 4);
        section.characteristics = le(s + 36, 4);
        image.sections.push_back(std::move(section));
    }

    image.symbols.reserve(symbolCount);
    for (std::uint32_t i = 0; i < symbolCount; ++i) {
        const std::uint8_t* s = symbols.data() + std::size_t{i} * SymbolSize;
        Symbol symbol;
        // Four zero bytes mean that the next four are a string table offset; otherwise all eight
        // hold the name itself.
        symbol.name = le(s, 4) == 0 ? fromStringTable(strings, le(s + 4, 4)) : shortName(s);
        symbol.value = le(s + 8, 4);
        // The cast restores the sign: 0xFFFF becomes -1, which would otherwise pass for section
        // 65535.
        symbol.sectionNumber = static_cast<std::int16_t>(le(s + 12, 2));
        symbol.type = static_cast<std::uint16_t>(le(s + 14, 2));
        symbol.storageClass = s[16];
        image.symbols.push_back(std::move(symbol));
        // With two auxiliary records at i = 5, i becomes 7 and the loop goes on at 8. Positions in
        // image.symbols thus differ from COFF symbol indexes.
        i += s[17]; // auxiliary records carry no name of their own
    }
    return image;
}

} // namespace mapgen::pe
