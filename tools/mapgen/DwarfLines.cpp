// The line tables of an executable's DWARF sections, through libdwarf: it
// reads them from ELF and from PE files alike.
#include "tools/mapgen/DwarfLines.h"

#include <dwarf.h>
#include <libdwarf.h>

#include <unordered_map>

namespace mapgen {

namespace {

// libdwarf 0.x (as newer systems ship it) dropped two arguments of these
// calls; Debian 12 has the release before it.
#ifdef DW_LIBDWARF_VERSION_MAJOR
int initDwarf(const char* path, Dwarf_Debug* dbg, Dwarf_Error* error) {
    return dwarf_init_path(path, nullptr, 0, DW_GROUPNUMBER_ANY, nullptr, nullptr, dbg, error);
}
void finishDwarf(Dwarf_Debug dbg) {
    dwarf_finish(dbg);
}
#else
int initDwarf(const char* path, Dwarf_Debug* dbg, Dwarf_Error* error) {
    return dwarf_init_path(path, nullptr, 0, DW_DLC_READ, DW_GROUPNUMBER_ANY, nullptr, nullptr, dbg,
                           nullptr, 0, nullptr, error);
}
void finishDwarf(Dwarf_Debug dbg) {
    dwarf_finish(dbg, nullptr);
}
#endif

class DwarfFile {
public:
    explicit DwarfFile(const std::string& path) : path_(path) {
        // Every allocation here is given back one by one, so libdwarf need not
        // track them all for dwarf_finish: that tracking costs more than the
        // reading of the rows.
        dwarf_set_de_alloc_flag(0);
        Dwarf_Error error = nullptr;
        const int result = initDwarf(path.c_str(), &dbg_, &error);
        if (result == DW_DLV_ERROR)
            fail("cannot read its debugging information", error);
        if (result == DW_DLV_NO_ENTRY)
            dbg_ = nullptr;
    }
    ~DwarfFile() {
        if (dbg_)
            finishDwarf(dbg_);
    }
    DwarfFile(const DwarfFile&) = delete;
    DwarfFile& operator=(const DwarfFile&) = delete;

    bool HasDwarf() const { return dbg_ != nullptr; }
    Dwarf_Debug Get() const { return dbg_; }

    [[noreturn]] void fail(const std::string& what, Dwarf_Error error) {
        std::string message = path_ + ": " + what;
        if (error) {
            message += " (" + std::string(dwarf_errmsg(error)) + ")";
            dwarf_dealloc(dbg_, error, DW_DLA_ERROR);
        }
        throw Error(message);
    }

private:
    std::string path_;
    Dwarf_Debug dbg_ = nullptr;
};

// The file names of a unit's line table as full paths, from dwarf_srcfiles:
// entry 0 is file number 0 in DWARF 5, file number 1 before.
class UnitFiles {
public:
    UnitFiles(Dwarf_Debug dbg, Dwarf_Die unit) : dbg_(dbg) {
        if (dwarf_srcfiles(unit, &names_, &count_, nullptr) != DW_DLV_OK) {
            names_ = nullptr;
            count_ = 0;
        }
    }
    ~UnitFiles() {
        for (Dwarf_Signed i = 0; i < count_; ++i)
            dwarf_dealloc(dbg_, names_[i], DW_DLA_STRING);
        if (names_)
            dwarf_dealloc(dbg_, names_, DW_DLA_LIST);
    }
    UnitFiles(const UnitFiles&) = delete;
    UnitFiles& operator=(const UnitFiles&) = delete;

    Dwarf_Signed Count() const { return count_; }
    const char* Name(Dwarf_Signed index) const { return names_[index]; }

private:
    Dwarf_Debug dbg_;
    char** names_ = nullptr;
    Dwarf_Signed count_ = 0;
};

// libdwarf before 0.x starts the file register of a DWARF 5 line table at 0,
// where the standard starts it at 1, and so reports the rows before a
// table's first file change under entry 0, the unit's own file. GCC's tables
// rely on the 1 (entry 1 is often a header whose inline code comes first).
// Such rows are given entry 1 here.
#ifdef DW_LIBDWARF_VERSION_MAJOR
constexpr bool FileRegisterStartsAtZero = false;
#else
constexpr bool FileRegisterStartsAtZero = true;
#endif

// Each file name once for the whole executable.
class FileNumbers {
public:
    explicit FileNumbers(std::vector<std::string>& files) : files_(files) {}
    std::uint32_t Of(const char* path) {
        const auto [it, added] =
            numbers_.try_emplace(path, static_cast<std::uint32_t>(files_.size()));
        if (added)
            files_.push_back(it->first);
        return it->second;
    }

private:
    std::vector<std::string>& files_;
    std::unordered_map<std::string, std::uint32_t> numbers_;
};

// The rows of one compilation unit's line table.
void readUnitLines(DwarfFile& file, Dwarf_Die unit, std::uint64_t codeStart, FileNumbers& numbers,
                   std::vector<DwarfLines::Row>& out) {
    const Dwarf_Debug dbg = file.Get();
    Dwarf_Error error = nullptr;
    Dwarf_Unsigned version = 0;
    Dwarf_Small tableCount = 0;
    Dwarf_Line_Context context = nullptr;
    const int result = dwarf_srclines_b(unit, &version, &tableCount, &context, &error);
    if (result == DW_DLV_NO_ENTRY)
        return; // a unit without code
    if (result == DW_DLV_ERROR)
        file.fail("damaged line table", error);

    Dwarf_Line* lines = nullptr;
    Dwarf_Signed count = 0;
    if (dwarf_srclines_from_linecontext(context, &lines, &count, &error) == DW_DLV_ERROR) {
        dwarf_srclines_dealloc_b(context);
        file.fail("damaged line table", error);
    }
    // A row names its file by number; the names are looked up once per unit.
    const UnitFiles files(dbg, unit);
    const Dwarf_Unsigned firstNumber = version >= 5 ? 0 : 1;
    std::vector<std::int64_t> numberOf(static_cast<std::size_t>(files.Count()), -1);
    for (Dwarf_Signed i = 0; i < count; ++i) {
        Dwarf_Bool endSequence = false;
        Dwarf_Addr address = 0;
        Dwarf_Unsigned lineNo = 0;
        Dwarf_Unsigned fileNo = 0;
        if (dwarf_lineendsequence(lines[i], &endSequence, nullptr) != DW_DLV_OK || endSequence)
            continue;
        if (dwarf_lineaddr(lines[i], &address, nullptr) != DW_DLV_OK ||
            dwarf_lineno(lines[i], &lineNo, nullptr) != DW_DLV_OK ||
            dwarf_line_srcfileno(lines[i], &fileNo, nullptr) != DW_DLV_OK)
            continue;
        std::uint32_t offset = 0;
        if (!CodeOffset(address, codeStart, offset) || lineNo > 0x7FFFFFFF)
            continue;
        if (FileRegisterStartsAtZero && version >= 5 && fileNo == 0)
            fileNo = 1;
        if (fileNo < firstNumber || fileNo - firstNumber >= numberOf.size())
            continue; // names no file of the table
        std::int64_t& number = numberOf[fileNo - firstNumber];
        if (number < 0)
            number = numbers.Of(files.Name(static_cast<Dwarf_Signed>(fileNo - firstNumber)));
        out.push_back(
            {offset, static_cast<std::int32_t>(lineNo), static_cast<std::uint32_t>(number)});
    }
    dwarf_srclines_dealloc_b(context);
}

} // namespace

std::vector<LineEntry> DwarfLines::Entries() {
    NormaliseLines(rows);
    std::vector<LineEntry> entries;
    entries.reserve(rows.size());
    for (const Row& row : rows)
        entries.push_back({row.offset, row.line, files[row.file]});
    return entries;
}

DwarfLines ReadDwarfLines(const std::string& executable, std::uint64_t codeStart) {
    DwarfLines lines;
    FileNumbers numbers(lines.files);
    DwarfFile dwarf(executable);
    if (!dwarf.HasDwarf())
        return lines;
    Dwarf_Error error = nullptr;
    for (;;) {
        Dwarf_Unsigned next = 0;
        Dwarf_Half unitType = 0;
        const int result =
            dwarf_next_cu_header_d(dwarf.Get(), true, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, &next, &unitType, &error);
        if (result == DW_DLV_NO_ENTRY)
            break;
        if (result == DW_DLV_ERROR)
            dwarf.fail("damaged debugging information", error);
        Dwarf_Die unit = nullptr;
        if (dwarf_siblingof_b(dwarf.Get(), nullptr, true, &unit, &error) == DW_DLV_ERROR)
            dwarf.fail("damaged debugging information", error);
        if (!unit)
            continue;
        try {
            readUnitLines(dwarf, unit, codeStart, numbers, lines.rows);
        } catch (...) {
            dwarf_dealloc(dwarf.Get(), unit, DW_DLA_DIE);
            throw;
        }
        dwarf_dealloc(dwarf.Get(), unit, DW_DLA_DIE);
    }
    return lines;
}

} // namespace mapgen
