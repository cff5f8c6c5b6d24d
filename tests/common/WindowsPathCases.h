#pragma once
// Windows executable paths and what the path rules make of them, shared by
// the Linux tests (with the Windows rules asked for by name) and the Windows
// test program (where they are the native rules). Qt gives paths with "/"
// on Windows as well, so every kind comes with slashes too.
namespace windowspaths {

struct NamesFileCase {
    const char* exe;
    const char* namesFile;
};

inline constexpr NamesFileCase NamesFileCases[] = {
    {"C:\\TOOLS\\DORVIK.EXE", "C:\\TOOLS\\gem.dat"},
    {"C:\\DORVIK.EXE", "C:\\\\gem.dat"}, // a drive root keeps its backslash
    {"\\\\SERVER\\SHARE\\TOOLS\\DORVIK.EXE", "\\\\SERVER\\SHARE\\TOOLS\\gem.dat"},
    {"\\DORVIK.EXE", "\\gem.dat"}, // the root of the current drive
    {"C:DORVIK.EXE", "C:\\gem.dat"},
    {"C:/TOOLS/DORVIK.EXE", "C:/TOOLS\\gem.dat"},
    {"C:/DORVIK.EXE", "C:/\\gem.dat"},
    {"//SERVER/SHARE/TOOLS/DORVIK.EXE", "//SERVER/SHARE/TOOLS\\gem.dat"},
    {"/DORVIK.EXE", "\\gem.dat"},
    {"C:\\TOOLS/BIN\\DORVIK.EXE", "C:\\TOOLS/BIN\\gem.dat"},
};

struct MapNameCase {
    const char* exe;
    const char* fileName; // what records name as the executable
    const char* mapName;
};

inline constexpr MapNameCase MapNameCases[] = {
    {"C:\\TOOLS\\DORVIK.EXE", "DORVIK.EXE", "C:\\TOOLS\\DORVIK.map"},
    {"C:\\DORVIK.EXE", "DORVIK.EXE", "C:\\DORVIK.map"},
    {"\\\\SERVER\\SHARE\\DORVIK.EXE", "DORVIK.EXE", "\\\\SERVER\\SHARE\\DORVIK.map"},
    {"C:DORVIK.EXE", "DORVIK.EXE", "C:DORVIK.map"},
    {"C:\\TOOLS.V2\\DORVIK", "DORVIK", "C:\\TOOLS.V2\\DORVIK.map"},
    {"C:/TOOLS/DORVIK.EXE", "DORVIK.EXE", "C:/TOOLS/DORVIK.map"},
    {"C:/TOOLS.V2/DORVIK", "DORVIK", "C:/TOOLS.V2/DORVIK.map"},
    {"//SERVER/SHARE/DORVIK.EXE", "DORVIK.EXE", "//SERVER/SHARE/DORVIK.map"},
    {"/DORVIK.EXE", "DORVIK.EXE", "/DORVIK.map"},
};

// Line-number section headers of a map and the unit file name read from them.
struct UnitNameCase {
    const char* header;
    const char* unitFile;
};

inline constexpr UnitNameCase UnitNameCases[] = {
    {"Line numbers for Unit1(C:\\SRC\\Unit1.cpp) segment .text", "Unit1.cpp"},
    {"Line numbers for Unit1(C:/SRC/Unit1.cpp) segment .text", "Unit1.cpp"},
    {"Line numbers for Unit1(//SERVER/SRC/Unit1.cpp) segment .text", "Unit1.cpp"},
};

} // namespace windowspaths
