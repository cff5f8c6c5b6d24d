#pragma once
#include "buslink/FlagBytesText.h"
#include "tools/cli/ToolRequest.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace gemsim {

struct Options {
    std::string link;      // --link PATH: symbolic link to the pty
    int replyDelayMs = 20; // --reply-delay MS
    bool replyDelayGiven = false;
    std::array<std::uint8_t, 5> flags{0x81, 0x40, 0x00, 0x00, 0x00}; // --flags "81 40 00 00 00"
    std::string stateFile;                                           // --state FILE
    bool noEcho = false; // --no-echo: no converter, nothing comes back
    bool silent = false; // --silent: the converter echoes, the module never answers
    // --wrong-service: a read of the flags is answered with F1 01 55, the write's answer
    bool wrongService = false;
    // --drop-write-answer: a write of the flags is carried out, its answer lost
    bool dropWriteAnswer = false;
    // --ignore-writes: a write of the flags is answered, the flags stay as they are
    bool ignoreWrites = false;
    double noise = 0;    // --noise RATE: random bytes between frames
    int lineNoise = 0;   // --line-noise BPS: bytes a second that start no frame
    int lineNoiseMs = 0; // --line-noise-ms MS: only for the first MS ms (0: for ever)
    double corrupt = 0;  // --corrupt RATE: answers with a wrong checksum
    // --min-gap MS: a request sooner than MS after the last answer is ignored (0: none is)
    int minGapMs = 0;
    std::string logFile; // --log FILE
    unsigned seed = 1;   // --seed N: for the random faults
    // --replay FILE: the converter and the module as a capture recorded them
    std::string replayFile;
    // --replay-strict: exit 1 when a request was not in the capture or a recorded answer unused
    bool replayStrict = false;
};

// Parses the command line (argv[0] first). Returns nothing for a wrong use,
// with error naming it, and for -h/--help and --version, with error empty;
// request, when given, says which.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error,
                                    toolcli::Request* request = nullptr);
std::string HelpText();

// "81 40 00 00 00" (blanks or none between the pairs); nothing unless exactly five bytes.
inline std::optional<std::array<std::uint8_t, 5>> ParseFlags(const std::string& text) {
    return ParseFlagBytes<5>(text);
}
inline std::string FormatFlags(const std::array<std::uint8_t, 5>& flags) {
    return FlagBytesText(flags);
}

} // namespace gemsim
