#pragma once
// The capture file: every byte written to and read from the port, as text a
// person can read and diff. PortCapture writes it; gemsim --replay reads it.
//
//   # dorvik-capture 1                        a session begins (one file may hold several)
//   # port COM2 /dev/ttyUSB0 10400 8N1        a note: any line whose first non-blank is '#'
//   # started 2026-12-16T10:15:02.123+01:00
//   0.000000 T 44 52 F0 10 96                 seconds since the start, T written by the tool,
//   0.011873 R 44 52 F0 10 96                 R read by it, then the bytes in hex
//
// Seconds run on a monotonic clock, six decimals, never falling. One data line
// holds one write call, or one chunk read. Header only and no Qt: gemsim
// shares it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace captureformat {

inline constexpr char NoteMark = '#';
inline constexpr std::string_view FormatName = "dorvik-capture";
inline constexpr int FormatVersion = 1;
inline constexpr char Written = 'T';
inline constexpr char Read = 'R';

// "# dorvik-capture 1": the line that begins a session.
inline std::string HeaderText() {
    return std::string(1, NoteMark) + " " + std::string(FormatName) + " " +
           std::to_string(FormatVersion);
}

// "# <Text>\n".
inline std::string NoteLine(const std::string& Text) {
    return std::string(1, NoteMark) + " " + Text + "\n";
}

// "0.011873 R 44 52 F0 10 96\n".
inline std::string DataLine(double Seconds, char Direction, const std::uint8_t* Data,
                            std::size_t Count) {
    static const char Hex[] = "0123456789ABCDEF";
    char time[32];
    std::snprintf(time, sizeof time, "%.6f %c", Seconds < 0 ? 0.0 : Seconds, Direction);
    std::string line = time;
    line.reserve(line.size() + 3 * Count + 1);
    for (std::size_t i = 0; i < Count; ++i) {
        line += ' ';
        line += Hex[Data[i] >> 4];
        line += Hex[Data[i] & 0x0F];
    }
    line += '\n';
    return line;
}

} // namespace captureformat
