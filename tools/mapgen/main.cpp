// mapgen <executable> [<map file>]: writes the link map of an executable
// (ELF, or PE from MinGW-w64) beside it (or where given). The map is written
// to a temporary file and renamed into place, so a failed run never leaves
// half a map behind.
#include "tools/mapgen/LinkMap.h"
#include "trace/MapText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: mapgen <executable> [<map file>]\n";
        return 2;
    }
    const std::string executable = argv[1];
    const std::string mapName = argc == 3 ? argv[2] : maptext::MapFileNameFor(executable);
    const std::string temporary = mapName + ".tmp";
    try {
        const mapgen::LinkMap map = mapgen::ReadLinkMap(executable);
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            if (!out)
                throw mapgen::Error("cannot create " + temporary);
            mapgen::WriteLinkMap(out, map);
            out.close();
            if (!out)
                throw mapgen::Error("cannot write " + temporary);
        }
        // Replaces an older map on Windows too, where a plain rename does not.
        std::error_code error;
        std::filesystem::rename(temporary, mapName, error);
        if (error)
            throw mapgen::Error("cannot rename " + temporary + " to " + mapName + ": " +
                                error.message());
    } catch (const std::exception& e) {
        std::remove(temporary.c_str());
        std::cerr << "mapgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
