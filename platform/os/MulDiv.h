#pragma once
// a * b / c in 64 bits, rounded to the nearest integer, halves away from
// zero; -1 when c is 0 (the platform's MulDiv).
#include <cstdint>
#include <cstdlib>

namespace platform {

inline int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    const std::int64_t n = static_cast<std::int64_t>(a) * b;
    const std::int64_t an = std::llabs(n), ac = std::llabs(c);
    const std::int64_t q = (2 * an + ac) / (2 * ac);
    return static_cast<int>(((n < 0) != (c < 0)) ? -q : q);
}

} // namespace platform
