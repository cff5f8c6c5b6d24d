/*
 * Reads a program's routines and line entries twice, from what objdump prints and from a link map,
 * into the same form, and lists where the two differ. FromObjdump has to read the section headers
 * first: they give the start of .text that its offsets count from and tell which form the symbol
 * rows have. FromMap takes the same fields from fixed columns. Differences compares by position,
 * so both lists must come in the same order; FromObjdump sorts its own, while FromMap keeps that
 * of the file. What cannot be run or opened is thrown as a runtime_error.
 */
#include "tests/mapgen/ObjdumpReading.h"

#include "trace/MapText.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace objdumpreading {

namespace {

// Inside single quotes the shell takes everything as it stands but the quote itself, which is
// written by closing the quotes, adding an escaped one and opening them again: a'b becomes
// 'a'\''b'.
std::string shellQuoted(const std::string& s) {
    std::string out(1, '\'');
    for (char c : s) {
        if (c == '\'')
            out.append("'\\''");
        else
            out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

std::vector<std::string> outputLines(const std::string& command) {
    // The pointer closes the pipe if an exception leaves early. What the command writes to its
    // error output is dropped, so the exit status below is the sign of failure.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"),
                                               pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::vector<std::string> lines;
    std::string line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) {
        // fgets gives at most 4095 characters, so a long line comes in pieces that are gathered
        // here until its newline.
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    // Released first so that pclose runs once, here, where its status can be read: a tool that
    // could not be started or ended with an error shows only now.
    if (pclose(pipe.release()) != 0)
        throw std::runtime_error(command + " failed");
    return lines;
}

// The names of the programs compared that the map leaves out, since they would
// read as one of its landmarks (the PE fixture's routine named after the
// marker). Written out one by one rather than by mapgen's rule, so that a
// fault in the rule shows as a difference.
bool isLeftOutName(const std::string& name) {
    static const std::set<std::string> leftOut = {"TextStartLater(int)"};
    return leftOut.count(name) > 0;
}

} // namespace

Reading FromObjdump(const std::string& objdump, const std::string& executable) {
    std::string tool = shellQuoted(objdump);
    tool.push_back(' ');
    std::string file(1, ' ');
    file.append(shellQuoted(executable));

    // "  0 .text  000017b8  0000000140001000 ...", its flags on the next line.
    // The index counts from 0, COFF section numbers from 1.
    static const std::regex sectionRow(R"(^\s*(\d+)\s+(\S+)\s+[0-9a-f]+\s+([0-9a-f]+)\s)");
    struct Section {
        std::string name;
        std::uint64_t start;
        bool code;
    };
    // Each section row stays in the list, code or not, in the order printed, since a COFF section
    // number is used as an index: number 1 is sections[0].
    std::vector<Section> sections;
    bool elf = false;
    for (const std::string& l : outputLines(tool + "-h" + file)) {
        std::smatch m;
        if (l.find("file format elf") != std::string::npos)
            elf = true;
        if (std::regex_search(l, m, sectionRow))
            sections.push_back({m[2], std::stoull(m[3], nullptr, 16), false});
        else if (!sections.empty() && l.find("CODE") != std::string::npos)
            sections.back().code = true;
    }
    const auto text = std::find_if(sections.begin(), sections.end(),
                                   [](const Section& s) { return s.name == ".text"; });
    if (text == sections.end())
        throw std::runtime_error("objdump -h shows no .text in " + executable);
    const std::uint64_t textStart = text->start;
    auto codeSection = [&](const std::string& name) {
        return std::find_if(sections.begin(), sections.end(),
                            [&](const Section& s) { return s.code && s.name == name; });
    };

    Reading reading;
    auto addPublic = [&](std::uint64_t address, std::string name) {
        // The first test comes before the subtraction, which would wrap for an address below
        // .text. Offsets have to fit 32 bits.
        if (address < textStart || address - textStart > 0xFFFFFFFFu || name.empty() ||
            isLeftOutName(name))
            return;
        // FromMap reads at most 99 characters of a name, so a longer one is cut here too, or it
        // would show as a difference.
        name.resize(std::min<std::size_t>(name.size(), 99));
        reading.publics.push_back({static_cast<std::uint32_t>(address - textStart), name});
    };
    // PE: "[116](sec  1)(fl 0x00)(ty   20)(scl   2) (nx 1) 0x0000000000000530 ns::f(int)",
    // the value counting from the section's start; routines have type 0x20
    // and the class external (2) or static (3).
    static const std::regex coffRow(
        R"(^\[\s*\d+\]\(sec\s+(-?\d+)\)\(fl 0x[0-9a-f]+\)\(ty\s+([0-9a-f]+)\)\(scl\s+(\d+)\) \(nx \d+\) 0x([0-9a-f]+) (.*)$)");
    // ELF: "0000000000003610 l     F .text	00000000000000f0              name",
    // ".hidden" and the like before the name.
    static const std::regex elfRow(
        R"(^([0-9a-f]+) .{5}(.)(.) (\S+)\t[0-9a-f]+\s+(?:\.hidden |\.protected |\.internal )?(.*)$)");
    for (const std::string& l : outputLines(tool + "-t -C" + file)) {
        std::smatch m;
        if (!elf && std::regex_match(l, m, coffRow)) {
            const long number = std::stol(m[1]);
            const long type = std::stol(m[2], nullptr, 16);
            const int storageClass = std::stoi(m[3]);
            if (number < 1 || static_cast<std::size_t>(number) > sections.size() ||
                !sections[static_cast<std::size_t>(number) - 1].code || (type & 0x30) != 0x20 ||
                (storageClass != 2 && storageClass != 3))
                continue;
            // A COFF value counts from its section, so the section's start is added, while the ELF
            // value below is an address already. A value of 0x530 in a .text at 0x140001000 gives
            // offset 0x530.
            addPublic(sections[static_cast<std::size_t>(number) - 1].start +
                          std::stoull(m[4], nullptr, 16),
                      m[5]);
        } else if (elf && std::regex_match(l, m, elfRow)) {
            if (m[3] == "F" && codeSection(m[4]) != sections.end())
                addPublic(std::stoull(m[1], nullptr, 16), m[5]);
        }
    }
    // unique drops equal neighbours only, so the sort has to come first.
    std::sort(reading.publics.begin(), reading.publics.end());
    reading.publics.erase(std::unique(reading.publics.begin(), reading.publics.end()),
                          reading.publics.end());

    // "Unit.cpp    12    0x140001450    1    x": file, line ("-" ends a
    // sequence), address, then an optional view and statement mark. The
    // last row at an address owns it; line 0 stands for no source line.
    static const std::regex lineRow(R"(^(.*\S)\s+(\d+|-)\s+0x([0-9a-f]+)(\s+\d+)?(\s+x)?\s*$)");
    std::map<std::uint64_t, Line> byAddress;
    for (const std::string& l : outputLines(tool + "--dwarf=decodedline --wide" + file)) {
        std::smatch m;
        if (!std::regex_match(l, m, lineRow) || m[2] == "-")
            continue;
        const std::uint64_t address = std::stoull(m[3], nullptr, 16);
        if (address < textStart || address - textStart > 0xFFFFFFFFu)
            continue;
        byAddress[address] = {static_cast<std::uint32_t>(address - textStart), std::stoi(m[2]),
                              std::string(maptext::FileNamePart(m[1].str()))};
    }
    for (const auto& [address, line] : byAddress)
        if (line.line > 0)
            reading.lines.push_back(line);
    return reading;
}

Reading FromMap(const std::string& mapFile) {
    // Read as binary, so a line end of CR and LF looks the same on every platform and the CR is
    // taken off below.
    std::ifstream in(mapFile, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + mapFile);
    Reading reading;
    enum { Head, Publics, Lines } part = Head;
    std::string unit;
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (l.find("Program entry point") != std::string::npos)
            break;
        if (l.find("Publics by Value") != std::string::npos) {
            part = Publics;
        } else if (l.find("Line numbers for ") != std::string::npos) {
            part = Lines;
            unit = std::string(maptext::UnitFileName(l));
        } else if (part == Publics && l.find("0001:") != std::string::npos) {
            reading.publics.push_back({maptext::HexField(l, 7), maptext::Copy(l, 22, 99)});
        } else if (part == Lines) {
            // A row holds up to four entries of 20 characters, read only when whole: 40 characters
            // give cells 0 and 1, since 40 is more than 39 but not more than 59.
            for (std::size_t cell = 0; cell < 4 && l.size() > cell * 20 + 19; ++cell)
                reading.lines.push_back({maptext::HexField(l, cell * 20 + 13),
                                         maptext::DecimalField(l, cell * 20 + 1, 6), unit});
        }
    }
    return reading;
}

std::vector<std::string> Differences(const Reading& objdump, const Reading& map) {
    std::vector<std::string> out;
    auto hex = [](std::uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "%08X", v);
        return std::string(b);
    };
    // Entries are compared by position, as the text show makes of them. One entry missing on a
    // side shifts all after it, so at most five differences of a kind are listed, after the line
    // with the two counts.
    auto compare = [&](const auto& expected, const auto& got, const char* kind, auto show) {
        if (expected.size() != got.size())
            out.push_back(std::string(kind) + ": objdump " + std::to_string(expected.size()) +
                          ", map " + std::to_string(got.size()));
        int shown = 0;
        for (std::size_t i = 0; i < std::max(expected.size(), got.size()) && shown < 5; ++i) {
            const std::string e = i < expected.size() ? show(expected[i]) : "(none)";
            const std::string g = i < got.size() ? show(got[i]) : "(none)";
            if (e != g) {
                out.push_back(std::string(kind) + " " + std::to_string(i) + ": objdump " + e +
                              ", map " + g);
                ++shown;
            }
        }
    };
    compare(objdump.publics, map.publics, "public",
            [&](const Public& p) { return hex(p.offset) + " " + p.name; });
    compare(objdump.lines, map.lines, "line", [&](const Line& l) {
        return hex(l.offset) + " " + l.file + ":" + std::to_string(l.line);
    });
    return out;
}

} // namespace objdumpreading
