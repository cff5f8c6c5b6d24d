#pragma once
// traceview's command line, the same on every system: --print, or the window
// with --keep N.
#include <optional>

namespace traceview {

struct ViewerOptions {
    bool print = false;
    int keep = 0; // records the window keeps
};

// Parses argv into options; an exit status when the program ends here (help,
// version, a wrong use: printed already).
std::optional<int> ParseViewerCommandLine(int argc, char** argv, ViewerOptions& options);

} // namespace traceview
