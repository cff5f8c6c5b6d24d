#pragma once
// Flag bytes as people read and type them: two upper-case hex digits a byte,
// blanks between ("81 40 00 00 00"). No Qt: gemsim's --flags and state file,
// the history and dorvikctl all use it.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// Two upper-case hex digits a byte, blanks between: "81 40 00 00".
template <std::size_t N> std::string FlagBytesText(const std::array<std::uint8_t, N>& Flags) {
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < N; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(Flags[i]));
        out += i ? " " : "";
        out += pair;
    }
    return out;
}

// "81 40 00 00" back to its bytes: exactly N pairs of hex digits, white space
// between them or not; nothing otherwise.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ParseFlagBytes(const std::string& Text) {
    std::array<std::uint8_t, N> flags{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < Text.size();) {
        if (std::isspace(static_cast<unsigned char>(Text[i]))) {
            ++i;
            continue;
        }
        const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        if (count == N || i + 1 >= Text.size() || !hex(Text[i]) || !hex(Text[i + 1]))
            return std::nullopt;
        flags[count++] = static_cast<std::uint8_t>(std::stoi(Text.substr(i, 2), nullptr, 16));
        i += 2;
    }
    if (count != N)
        return std::nullopt;
    return flags;
}
