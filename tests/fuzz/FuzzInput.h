#pragma once
// What every fuzz target shares: the entry point libFuzzer calls once per
// input, and a private temporary file for the readers that take a file name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);

namespace fuzz {

inline std::string_view Text(const std::uint8_t* Data, std::size_t Size) {
    return {reinterpret_cast<const char*>(Data), Size};
}

// A file of this process's own under TMPDIR, rewritten with each input and
// removed at exit; the reader under test opens it by name as it opens the
// real file.
const std::string& WriteInputFile(const std::uint8_t* Data, std::size_t Size);

} // namespace fuzz
