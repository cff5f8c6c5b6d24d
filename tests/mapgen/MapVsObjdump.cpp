// map_vs_objdump <objdump> <executable> <map>: compares the link map mapgen
// wrote for an executable (PE or ELF) with objdump's reading of the same file.
// Exit 0 when they agree, 1 when they differ, 2 when either cannot be read.
#include "tests/mapgen/ObjdumpReading.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: map_vs_objdump <objdump> <executable> <map>\n";
        return 2;
    }
    try {
        const auto fromObjdump = objdumpreading::FromObjdump(argv[1], argv[2]);
        const auto fromMap = objdumpreading::FromMap(argv[3]);
        const auto differences = objdumpreading::Differences(fromObjdump, fromMap);
        for (const std::string& d : differences)
            std::cout << argv[3] << ": " << d << "\n";
        if (!differences.empty())
            return 1;
        std::cout << argv[3] << " agrees with objdump: " << fromMap.publics.size() << " publics, "
                  << fromMap.lines.size() << " line entries\n";
        return fromMap.lines.empty() ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "map_vs_objdump: " << e.what() << "\n";
        return 2;
    }
}
