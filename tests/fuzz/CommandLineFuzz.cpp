// dorvikctl's arguments: the input is the argument list, one NUL between two.
#include "FuzzInput.h"
#include "tools/dorvikctl/CommandLine.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    std::vector<std::string> args;
    const std::string_view text = fuzz::Text(Data, Size);
    std::size_t start = 0;
    // An empty input gives no arguments at all. Otherwise a closing NUL adds an empty last one:
    // "a\0" gives "a", then start is 2, equal to the size, and one more round adds "".
    while (start <= text.size() && !text.empty()) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        args.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::string error;
    toolcli::Request request = toolcli::Request::Run;
    (void)dorvikctl::ParseCommandLine(args, error, &request);
    return 0;
}
