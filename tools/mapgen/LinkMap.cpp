#include "tools/mapgen/LinkMap.h"
#include "trace/MapText.h"

#include <algorithm>
#include <cstdio>
#include <cxxabi.h>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <unistd.h>

#include <elfutils/libdw.h>
#include <gelf.h>
#include <libelf.h>

namespace mapgen {

namespace {

constexpr std::size_t MaxSymbolLength = 99;
constexpr std::uint64_t MaxOffset = 0xFFFFFFFFull;
constexpr std::int32_t MaxLineNumber = 999999; // six columns

std::string demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// A name that holds one of the reader's landmarks would end a section early
// or move the marker, so such names are left out of the map.
bool clashesWithLandmark(const std::string& name) {
    if (name == "TextStart")
        return false;
    for (const char* landmark :
         {"TextStart", "Line numbers for", "Program entry point", "Publics by Value"})
        if (name.find(landmark) != std::string::npos)
            return true;
    return false;
}

struct ElfFile {
    int fd = -1;
    Elf* elf = nullptr;
    Dwarf* dwarf = nullptr;
    ~ElfFile() {
        if (dwarf)
            dwarf_end(dwarf);
        if (elf)
            elf_end(elf);
        if (fd >= 0)
            ::close(fd);
    }
};

std::string hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

std::string unitName(const std::string& path) {
    std::string name(maptext::FileNamePart(path));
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
    const std::string shown = file.find(')') == std::string::npos ? file : std::string(maptext::FileNamePart(file));
    return "Line numbers for " + unit + "(" + shown + ") segment .text";
}

} // namespace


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

void NormaliseLines(std::vector<LineEntry>& lines) {
    std::erase_if(lines, [](const LineEntry& e) { return e.line <= 0 || e.line > MaxLineNumber; });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LineEntry& a, const LineEntry& b) { return a.offset < b.offset; });
    // Keep the last row of each address: reverse, keep firsts, reverse back.
    std::reverse(lines.begin(), lines.end());
    lines.erase(
        std::unique(lines.begin(), lines.end(),
                    [](const LineEntry& a, const LineEntry& b) { return a.offset == b.offset; }),
        lines.end());
    std::reverse(lines.begin(), lines.end());
}

LinkMap ReadLinkMap(const std::string& executable) {
    ElfFile file;
    if (elf_version(EV_CURRENT) == EV_NONE)
        throw Error("libelf is out of date");
    file.fd = ::open(executable.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0)
        throw Error("cannot open " + executable);
    file.elf = elf_begin(file.fd, ELF_C_READ, nullptr);
    if (!file.elf || elf_kind(file.elf) != ELF_K_ELF)
        throw Error(executable + " is not an ELF file");

    std::size_t shstrndx = 0;
    if (elf_getshdrstrndx(file.elf, &shstrndx) != 0)
        throw Error("no section names in " + executable);

    // The code section, and the flags of every section for the symbols.
    bool haveText = false;
    GElf_Addr textAddr = 0, textSize = 0;
    Elf_Scn* symtab = nullptr;
    GElf_Shdr symtabHeader{};
    std::vector<bool> executableSection;
    for (Elf_Scn* scn = nullptr; (scn = elf_nextscn(file.elf, scn)) != nullptr;) {
        GElf_Shdr shdr;
        if (!gelf_getshdr(scn, &shdr))
            continue;
        const std::size_t index = elf_ndxscn(scn);
        if (executableSection.size() <= index)
            executableSection.resize(index + 1, false);
        executableSection[index] = (shdr.sh_flags & SHF_EXECINSTR) != 0;
        const char* name = elf_strptr(file.elf, shstrndx, shdr.sh_name);
        if (name && std::string(name) == ".text") {
            haveText = true;
            textAddr = shdr.sh_addr;
            textSize = shdr.sh_size;
        }
        if (shdr.sh_type == SHT_SYMTAB) {
            symtab = scn;
            symtabHeader = shdr;
        }
    }
    if (!haveText)
        throw Error("no code section (.text) in " + executable);

    LinkMap map;
    map.codeSize = static_cast<std::uint32_t>(std::min<GElf_Addr>(textSize, MaxOffset));
    auto offsetOf = [&](GElf_Addr addr, std::uint32_t& offset) {
        if (addr < textAddr || addr - textAddr > MaxOffset)
            return false;
        offset = static_cast<std::uint32_t>(addr - textAddr);
        return true;
    };

    if (symtab) {
        Elf_Data* data = elf_getdata(symtab, nullptr);
        const std::size_t count =
            symtabHeader.sh_entsize ? symtabHeader.sh_size / symtabHeader.sh_entsize : 0;
        for (std::size_t i = 0; data && i < count; ++i) {
            GElf_Sym sym;
            if (!gelf_getsym(data, static_cast<int>(i), &sym))
                continue;
            if (GELF_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF ||
                sym.st_shndx >= executableSection.size() || !executableSection[sym.st_shndx])
                continue;
            std::uint32_t offset;
            if (!offsetOf(sym.st_value, offset))
                continue;
            const char* raw = elf_strptr(file.elf, symtabHeader.sh_link, sym.st_name);
            if (!raw || !*raw)
                continue;
            std::string name = demangle(raw);
            if (clashesWithLandmark(name))
                continue;
            if (name.size() > MaxSymbolLength)
                name.resize(MaxSymbolLength);
            map.publics.push_back({offset, std::move(name)});
        }
    }
    SortPublics(map.publics);

    file.dwarf = dwarf_begin_elf(file.elf, DWARF_C_READ, nullptr);
    if (file.dwarf) {
        Dwarf_CU* cu = nullptr;
        Dwarf_Die cudie;
        while (dwarf_get_units(file.dwarf, cu, &cu, nullptr, nullptr, &cudie, nullptr) == 0) {
            Dwarf_Lines* lines = nullptr;
            std::size_t count = 0;
            if (dwarf_getsrclines(&cudie, &lines, &count) != 0)
                continue;
            for (std::size_t i = 0; i < count; ++i) {
                Dwarf_Line* line = dwarf_onesrcline(lines, i);
                bool endSequence = false;
                Dwarf_Addr addr = 0;
                int lineNo = 0;
                if (!line || dwarf_lineendsequence(line, &endSequence) != 0 || endSequence)
                    continue;
                if (dwarf_lineaddr(line, &addr) != 0 || dwarf_lineno(line, &lineNo) != 0)
                    continue;
                const char* src = dwarf_linesrc(line, nullptr, nullptr);
                std::uint32_t offset;
                if (!src || !offsetOf(addr, offset))
                    continue;
                map.lines.push_back({offset, lineNo, src});
            }
        }
    }
    NormaliseLines(map.lines);

    GElf_Ehdr ehdr;
    if (gelf_getehdr(file.elf, &ehdr))
        map.hasEntryPoint = offsetOf(ehdr.e_entry, map.entryPoint);
    return map;
}

void WriteLinkMap(std::ostream& out, const LinkMap& map) {
    const char* eol = "\r\n";
    out << eol << " Start         Length     Name                   Class" << eol;
    out << " 0001:00000000 " << hex8(map.codeSize) << "H .text                   CODE" << eol << eol
        << eol;
    out << "  Address         Publics by Value" << eol << eol;
    for (const PublicSymbol& p : map.publics)
        out << " 0001:" << hex8(p.offset) << "       " << p.name << eol;
    out << eol;

    std::string currentFile;
    bool inSection = false;
    int cells = 0;
    for (const LineEntry& e : map.lines) {
        if (!inSection || e.file != currentFile) {
            if (cells)
                out << eol;
            out << eol << sectionHeader(e.file) << eol << eol;
            currentFile = e.file;
            inSection = true;
            cells = 0;
        }
        char cell[32];
        std::snprintf(cell, sizeof cell, "%6d 0001:%08X", e.line, e.offset);
        out << cell;
        if (++cells == 4) {
            out << eol;
            cells = 0;
        }
    }
    if (cells)
        out << eol;
    out << eol;
    if (map.hasEntryPoint)
        out << "Program entry point at 0001:" << hex8(map.entryPoint) << eol;
    else
        out << "Program entry point at 0000:00000000" << eol;
}

} // namespace mapgen
