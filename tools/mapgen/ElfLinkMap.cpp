// The ELF reader: the symbol table through libelf, the line table through
// libdwarf.
#include "tools/mapgen/DwarfLines.h"
#include "tools/mapgen/LinkMap.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include <gelf.h>
#include <libelf.h>

namespace mapgen {

namespace {

// Releases the descriptor and the libelf handle on every way out of ReadElfLinkMap, throws
// included. elf_end goes first because the handle may still refer to the open descriptor.
struct ElfFile {
    int fd = -1;
    Elf* elf = nullptr;
    ~ElfFile() {
        if (elf)
            elf_end(elf);
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

LinkMap ReadElfLinkMap(const std::string& executable) {
    ElfFile file;
    // libelf wants its version settled before any other call; without this, elf_begin fails.
    if (elf_version(EV_CURRENT) == EV_NONE)
        throw Error("libelf is out of date");
    file.fd = ::open(executable.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0)
        throw Error("cannot open " + executable);
    file.elf = elf_begin(file.fd, ELF_C_READ, nullptr);
    if (!file.elf || elf_kind(file.elf) != ELF_K_ELF)
        throw Error(executable + ": not an executable this tool reads");

    std::size_t shstrndx = 0;
    if (elf_getshdrstrndx(file.elf, &shstrndx) != 0)
        throw Error("no section names in " + executable);

    // The code section, and the flags of every section for the symbols.
    bool haveText = false;
    GElf_Addr textAddr = 0, textSize = 0;
    Elf_Scn* symtab = nullptr;
    GElf_Shdr symtabHeader{};
    std::vector<bool> executableSection;
    // elf_nextscn starts after section 0, so that slot only comes into being through resize and
    // stays false, as does a skipped section that a later index makes room for.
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
    // A code section beyond 32 bits is recorded as 0xFFFFFFFF; a plain cast would wrap to a small
    // size.
    map.codeSize = static_cast<std::uint32_t>(std::min<GElf_Addr>(textSize, 0xFFFFFFFFu));
    auto offsetOf = [&](GElf_Addr addr, std::uint32_t& offset) {
        return CodeOffset(addr, textAddr, offset);
    };

    if (symtab) {
        Elf_Data* data = elf_getdata(symtab, nullptr);
        // An entry size of zero would divide by zero, so it counts as no symbols.
        const std::size_t count =
            symtabHeader.sh_entsize ? symtabHeader.sh_size / symtabHeader.sh_entsize : 0;
        for (std::size_t i = 0; data && i < count; ++i) {
            GElf_Sym sym;
            if (!gelf_getsym(data, static_cast<int>(i), &sym))
                continue;
            // The size test must come before the lookup: special indexes such as SHN_ABS (0xFFF1)
            // normally lie far beyond the vector's end and are dropped here.
            if (GELF_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF ||
                sym.st_shndx >= executableSection.size() || !executableSection[sym.st_shndx])
                continue;
            std::uint32_t offset;
            // With .text at 0x401000, a function at 0x401136 gets offset 0x136. One in an
            // executable section below .text has no offset and is left out, while one in a section
            // after .text is kept.
            if (!offsetOf(sym.st_value, offset))
                continue;
            const char* raw = elf_strptr(file.elf, symtabHeader.sh_link, sym.st_name);
            if (!raw || !*raw)
                continue;
            std::string name = PublicName(raw);
            if (name.empty())
                continue;
            map.publics.push_back({offset, std::move(name)});
        }
    }
    SortPublics(map.publics);

    // Uses the same textAddr as the symbols, so that lines and publics count from one origin.
    map.lines = ReadDwarfLines(executable, textAddr).Entries();

    GElf_Ehdr ehdr;
    // An entry address below .text leaves hasEntryPoint false, and the map is still returned.
    if (gelf_getehdr(file.elf, &ehdr))
        map.hasEntryPoint = offsetOf(ehdr.e_entry, map.entryPoint);
    return map;
}

} // namespace mapgen
