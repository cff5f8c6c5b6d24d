/*
 * Keeps the counts behind the check macros: each check raises the total, and a failed one is also
 * counted and printed, flushed at once so that a later crash cannot lose it.
 */
#include "tests/windows/Check.h"

#include "tests/windows/WindowsTests.h"

#include <cstdio>

namespace wincheck {

namespace {
int checks = 0;
int failures = 0;
} // namespace

void Record(bool ok, const char* expression, const char* file, int line,
            const std::string& detail) {
    ++checks;
    if (ok)
        return;
    ++failures;
    std::printf("  FAILED %s:%d: %s %s\n", file, line, expression, detail.c_str());
    std::fflush(stdout);
}

int Checks() {
    return checks;
}

int Failures() {
    return failures;
}

} // namespace wincheck
