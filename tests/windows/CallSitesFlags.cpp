// Call sites of the second source file (see CallSites.h).
#include "tests/windows/CallSites.h"
#include "trace/Trace.h"

namespace callsites {

[[gnu::noinline]] void ReadFlags() {
    Trace(CALL_SITE("callsites::ReadFlags()"));
}

// WriteFlag(4, true) sends two records with different lines, WriteFlag(4, false) only the second.
[[gnu::noinline]] void WriteFlag(int row, bool on) {
    if (on && row >= 0)
        Trace(CALL_SITE("callsites::WriteFlag(int, bool)"));
    Trace(CALL_SITE("callsites::WriteFlag(int, bool)"));
}

template <typename T> [[gnu::noinline]] void Report(T value) {
    // Counts as a use of value, which the trace text does not need.
    asm volatile("" ::"r"(value));
    Trace(CALL_SITE("void callsites::Report<int>(int)"));
}
template void Report<int>(int);

} // namespace callsites
