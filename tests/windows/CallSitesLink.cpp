// Call sites of the first source file (see CallSites.h).
#include "tests/windows/CallSites.h"
#include "trace/Trace.h"

namespace callsites {

// Cuts after the last slash, backslash or colon: "C:/SRC/Probe.cpp" gives "Probe.cpp", and a path
// without any of them comes back whole.
std::string FileName(const char* path) {
    const std::string p = path;
    const std::size_t cut = p.find_last_of("/\\:");
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

[[gnu::noinline]] void StartDiagnostic(int port) {
    Trace(CALL_SITE("callsites::StartDiagnostic(int)"));
    if (port > 0)
        Trace(CALL_SITE("callsites::StartDiagnostic(int)"));
}

[[gnu::noinline]] void Link::Poll() {
    ++polls;
    Trace(CALL_SITE("callsites::Link::Poll()"));
}

namespace {
[[gnu::noipa]] void frameError(int kind) {
    Trace(CALL_SITE("callsites::(anonymous namespace)::frameError(int)"));
    // Keeps the call to Trace from being the last thing done, so its return address lies in this
    // routine.
    asm volatile("" ::"r"(kind));
}
} // namespace

[[gnu::noinline]] void CheckFrame(bool bad) {
    if (bad)
        frameError(2);
    Trace(CALL_SITE("callsites::CheckFrame(bool)"));
}

// KeepAlive(3) sends three records with one and the same line; zero or less sends none.
[[gnu::noinline]] void KeepAlive(int times) {
    for (int i = 0; i < times; ++i)
        Trace(CALL_SITE("callsites::KeepAlive(int)"));
}

} // namespace callsites
