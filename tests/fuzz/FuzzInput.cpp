/*
 * Puts a fuzz input into a temporary file named after the process, for loaders that take a path.
 */
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fuzz {

namespace {

struct InputFile {
    std::string name;
    InputFile() {
        const char* tmp = std::getenv("TMPDIR");
        name = std::string(tmp && *tmp ? tmp : "/tmp") + "/dorvik-fuzz-" +
               std::to_string(::getpid()) + ".input";
    }
    ~InputFile() { std::remove(name.c_str()); }
};

} // namespace

const std::string& WriteInputFile(const std::uint8_t* Data, std::size_t Size) {
    // Made on the first call and removed at normal exit. Each call overwrites it, so load one
    // input before writing the next.
    static InputFile file;
    std::ofstream out(file.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
    return file.name;
}

} // namespace fuzz
