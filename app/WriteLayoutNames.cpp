// Writes the 16 names of the window's layout as a names file, as the window
// saves one: the gem.dat that the package installs under share/dorvik.
//   dorvik_layout_names <file>
#include "app/FlagRowNames.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dorvik_layout_names <file>\n");
        return 2;
    }
    TCheckListStrings names;
    LoadLayoutRowNames(names);
    try {
        names.SaveToFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dorvik_layout_names: cannot write %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
