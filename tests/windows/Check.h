#pragma once
// A tiny check runner for the Windows test program (no test framework is
// built for mingw here). A case is a plain function; CHECK records a failure
// and goes on, REQUIRE ends the case.
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

namespace wincheck {

// Thrown by REQUIRE; the runner counts the case as failed and goes on.
struct CaseAborted {};

void Record(bool ok, const char* expression, const char* file, int line, const std::string& detail);

template <typename T> std::string Describe(const T& value) {
    std::ostringstream out;
    if constexpr (std::is_convertible_v<T, std::string>) {
        out << '"' << std::string(value) << '"';
    } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
        out << static_cast<int>(value);
    } else {
        out << value;
    }
    return out.str();
}

template <typename A, typename B>
bool CheckEqual(const A& a, const B& b, const char* expression, const char* file, int line,
                const std::string& context) {
    const bool ok = a == b;
    Record(ok, expression, file, line,
           ok ? std::string() : Describe(a) + " != " + Describe(b) + context);
    return ok;
}

} // namespace wincheck

#define CHECK(cond) wincheck::Record(static_cast<bool>(cond), #cond, __FILE__, __LINE__, {})
#define CHECK_EQ(a, b) wincheck::CheckEqual((a), (b), #a " == " #b, __FILE__, __LINE__, {})
// The same, naming the table row in a failure.
#define CHECK_EQ_FOR(a, b, row)                                                                    \
    wincheck::CheckEqual((a), (b), #a " == " #b, __FILE__, __LINE__, std::string(" for ") + (row))
#define REQUIRE(cond)                                                                              \
    do {                                                                                           \
        if (!static_cast<bool>(cond)) {                                                            \
            wincheck::Record(false, #cond, __FILE__, __LINE__, "(case ends here)");                \
            throw wincheck::CaseAborted{};                                                         \
        }                                                                                          \
        wincheck::Record(true, #cond, __FILE__, __LINE__, {});                                     \
    } while (false)
