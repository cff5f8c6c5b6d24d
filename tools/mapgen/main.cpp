// mapgen <executable> [<map file>]: writes the link map of an executable
// (ELF, or PE from MinGW-w64) beside it (or where given). The map is written
// to a temporary file and renamed into place, so a failed run never leaves
// half a map behind.
// mapgen is also built where Qt is not (for Windows, and for the build machine
// of a cross build): its command line goes through getopt_long, in the same
// form as the other tools' (-h/--help, --version, a wrong use on two lines).
#include "tools/mapgen/LinkMap.h"
#include "trace/MapText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <getopt.h>
#include <iostream>

namespace {

const char* const Help =
    "Usage: mapgen [options] <executable> [<map file>]\n"
    "Writes the link map of an executable (ELF, or PE from MinGW-w64): its public symbols\n"
    "and its line numbers, for the trace records of the program. The map goes beside the\n"
    "executable, with the extension .map, unless a map file is given.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  --version      Show the version and exit.\n"
    "\n"
    "Arguments:\n"
    "  executable     The program whose link map is written.\n"
    "  map file       Where the map goes (default: beside the executable).\n";

int wrongUse(const std::string& what) {
    std::cerr << "mapgen: " << what << "\nTry 'mapgen --help'.\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    enum { VersionOption = 256 };
    const option options[] = {{"help", no_argument, nullptr, 'h'},
                              {"version", no_argument, nullptr, VersionOption},
                              {nullptr, 0, nullptr, 0}};
    opterr = 0; // the wrong use is told in the form above
    for (;;) {
        const int previous = optind;
        const int got = getopt_long(argc, argv, "h", options, nullptr);
        if (got == -1)
            break;
        if (got == 'h') {
            std::cout << Help;
            return 0;
        }
        if (got == VersionOption) {
            std::cout << "mapgen " << DORVIK_VERSION << "\n";
            return 0;
        }
        const std::string given = previous < argc ? argv[previous] : "";
        if (optopt && given.rfind("--", 0) != 0)
            return wrongUse(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
        return wrongUse("unknown option '" + given.substr(0, given.find('=')) + "'");
    }
    const int arguments = argc - optind;
    if (arguments < 1)
        return wrongUse("no executable given");
    if (arguments > 2)
        return wrongUse(std::string("unexpected argument '") + argv[optind + 2] + "'");
    const std::string executable = argv[optind];
    const std::string mapName =
        arguments == 2 ? argv[optind + 1] : maptext::MapFileNameFor(executable);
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
