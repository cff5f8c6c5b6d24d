/*
 * Turns an executable into map text in two steps: ReadLinkMap picks a reader by the file's
 * signature and gets a filled LinkMap back, and WriteLinkMap prints it. Both readers use
 * CodeOffset, PublicName and SortPublics from here, so ELF and PE maps follow the same rules for
 * origin, names and order. WriteLinkMap neither sorts nor filters: it relies on publics and lines
 * that arrive in order.
 */
#include "tools/mapgen/LinkMap.h"
#include "tools/mapgen/PeImage.h"
#include "trace/MapText.h"

#include <algorithm>
#include <cstdio>
#include <cxxabi.h>
#include <fstream>
#include <memory>
#include <ostream>

namespace mapgen {

namespace {

constexpr std::size_t MaxSymbolLength = 99;
constexpr std::uint64_t MaxOffset = 0xFFFFFFFFull;

bool startsWith(const std::string& path, std::string_view magic) {
    std::ifstream in(path, std::ios::binary);
    std::string head(magic.size(), '\0');
    return in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == magic;
}

// __cxa_demangle allocates its result with malloc, hence the free. A C name such as "main" is no
// mangled name, gives a nonzero status and comes back unchanged.
std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

bool clashesWithLandmark(const std::string& name) {
    // The bare name is the marker itself and has to stay. A C++ function demangled to
    // "TextStart()" is not equal to it and is dropped by the search below.
    if (name == "TextStart")
        return false;
    for (const char* landmark :
         {"TextStart", "Line numbers for", "Program entry point", "Publics by Value"})
        if (name.find(landmark) != std::string::npos)
            return true;
    return false;
}

// Formatting by hand: a map has a cell for each of tens of thousands of
// lines, and snprintf per cell costs more than reading them.
void appendHex8(std::string& out, std::uint32_t v) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // Starts at the top four bits, so leading zeros are kept: 0x1A2B becomes "00001A2B".
    for (int shift = 28; shift >= 0; shift -= 4)
        out.push_back(digits[(v >> shift) & 0xF]);
}

std::string hex8(std::uint32_t v) {
    std::string text;
    appendHex8(text, v);
    return text;
}

// A line number right-aligned in six columns (it has at most six digits).
void appendLine6(std::string& out, std::int32_t line) {
    char digits[12];
    int n = 0;
    std::uint32_t v = static_cast<std::uint32_t>(line);
    // Digits come out lowest first and are appended in reverse: 42 is stored as '2', '4' and
    // written as four blanks and "42". The do loop gives 0 one digit, and the array has room for
    // the ten digits of any 32-bit value.
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    out.append(n < 6 ? static_cast<std::size_t>(6 - n) : 0, ' ');
    while (n > 0)
        out.push_back(digits[--n]);
}

std::string unitName(const std::string& path) {
    std::string name(maptext::FileNamePart(path));
    // Only the last extension goes: "a.b.cpp" gives "a.b".
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The reader takes the text between a header's first "(" and its first ")"
// and keeps what follows the last path delimiter. A parenthesis in the unit
// name, or a ")" in a directory ("Project (2)"), would move that text, so the
// unit name goes without parentheses and such a path is cut to its file name.
std::string sectionHeader(const std::string& file) {
    std::string unit = unitName(file);
    std::erase_if(unit, [](char c) { return c == '(' || c == ')'; });
    // Only ")" is looked for, since a "(" in the path comes after the header's own first "(" and
    // moves nothing. "Project (2)/a.cpp" is shown as "a.cpp".
    const std::string shown =
        file.find(')') == std::string::npos ? file : std::string(maptext::FileNamePart(file));
    return "Line numbers for " + unit + "(" + shown + ") segment .text";
}

} // namespace

// Comparing names as well puts equal rows side by side, which std::unique needs. Different names
// at one offset all stay.
void SortPublics(std::vector<PublicSymbol>& publics) {
    std::sort(publics.begin(), publics.end(), [](const PublicSymbol& a, const PublicSymbol& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.name < b.name;
    });
    publics.erase(std::unique(publics.begin(), publics.end(),
                              [](const PublicSymbol& a, const PublicSymbol& b) {
                                  return a.offset == b.offset && a.name == b.name;
                              }),
                  publics.end());
}

std::string PublicName(const char* raw) {
    std::string name = demangle(raw);
    // Tested on the full name, so a landmark beyond the 99th character also drops the symbol. The
    // cut has to follow demangling, because a shortened mangled name would no longer demangle.
    if (clashesWithLandmark(name))
        return {};
    if (name.size() > MaxSymbolLength)
        name.resize(MaxSymbolLength);
    return name;
}

bool CodeOffset(std::uint64_t address, std::uint64_t codeStart, std::uint32_t& offset) {
    // The first comparison keeps the subtraction from wrapping. There is no test against the
    // section's end, and offset is left untouched when the result is false.
    if (address < codeStart || address - codeStart > MaxOffset)
        return false;
    offset = static_cast<std::uint32_t>(address - codeStart);
    return true;
}

LinkMap ReadLinkMap(const std::string& executable) {
    // Without this, a file that cannot be opened would be reported as one of the wrong kind, since
    // both signature checks just return false for it.
    if (!std::ifstream(executable, std::ios::binary))
        throw Error("cannot open " + executable);
    LinkMap map;
    // The literal is in two pieces because a hex escape takes every hex digit that follows, and
    // the E of "ELF" is one.
    if (startsWith(executable, "\x7f"
                               "ELF")) {
#ifdef MAPGEN_READS_ELF
        map = ReadElfLinkMap(executable);
#else
        throw Error(executable + ": an ELF executable; this mapgen, built for Windows, reads "
                                 "Windows executables only");
#endif
    } else if (pe::HasPeSignature(executable)) {
        map = ReadPeLinkMap(executable);
    } else {
        throw Error(executable + ": not an executable this tool reads");
    }
    if (map.lines.empty())
        throw Error(executable + " has no line information (build it with -g): no map written");
    return map;
}

void WriteLinkMap(std::ostream& out, const LinkMap& map) {
    // The line ends are spelled out, so the stream has to be binary; a text stream on Windows
    // would add a second CR.
    const char* eol = "\r\n";
    out << eol << " Start         Length     Name                   Class" << eol;
    out << " 0001:00000000 " << hex8(map.codeSize) << "H .text                   CODE" << eol << eol
        << eol;
    out << "  Address         Publics by Value" << eol << eol;
    for (const PublicSymbol& p : map.publics)
        out << " 0001:" << hex8(p.offset) << "       " << p.name << eol;
    out << eol;

    std::string text;
    // A cell takes 20 characters (6 for the line, 6 for " 0001:", 8 for the offset), and four
    // cells share one line end. The fixed part allows for headers; a low estimate only costs a
    // reallocation.
    text.reserve(map.lines.size() * 21 + 4096);
    const std::string* currentFile = nullptr;
    int cells = 0;
    for (const LineEntry& e : map.lines) {
        // Entries are in address order, so a file whose code is interrupted by another's, as by an
        // inlined header, gets a further section when it returns.
        if (!currentFile || e.file != *currentFile) {
            if (cells)
                text += eol;
            text.append(eol).append(sectionHeader(e.file)).append(eol).append(eol);
            currentFile = &e.file;
            cells = 0;
        }
        appendLine6(text, e.line);
        text += " 0001:";
        appendHex8(text, e.offset);
        if (++cells == 4) {
            text += eol;
            cells = 0;
        }
    }
    if (cells)
        text += eol;
    text += eol;
    out << text;
    if (map.hasEntryPoint)
        out << "Program entry point at 0001:" << hex8(map.entryPoint) << eol;
    else
        out << "Program entry point at 0000:00000000" << eol;
}

} // namespace mapgen
