#include "Options.h"

#include <cstdlib>
#include <vector>

namespace gemsim {

const char* const Usage =
    "usage: gemsim [options]\n"
    "Plays the serial bus converter and the GEM (address 0x52) behind a pseudo-terminal.\n"
    "The first line of output is the pseudo-terminal's path. Runs until interrupted.\n"
    "  --link PATH         also make PATH a symbolic link to the pseudo-terminal\n"
    "  --reply-delay MS    answer after MS milliseconds (default 20)\n"
    "  --flags \"HH HH HH HH HH\"  the five flag bytes at start (default 81 40 00 00 00)\n"
    "  --state FILE        load the flag bytes from FILE and save every change to it\n"
    "  --no-echo           no converter: nothing comes back at all\n"
    "  --silent            the converter echoes, the module never answers\n"
    "  --wrong-service     the module answers a read of the flags with F1 01 55\n"
    "  --drop-write-answer the module writes the flags, but its answer is lost\n"
    "  --ignore-writes     the module answers a write of the flags but keeps its flags\n"
    "  --noise RATE        random bytes between frames, with probability RATE (0..1)\n"
    "  --line-noise BPS    BPS bytes a second of noise that can never start a frame, sent\n"
    "                      all the time (the line's full rate is about 1040)\n"
    "  --line-noise-ms MS  line noise only during the first MS milliseconds (0: for ever)\n"
    "  --corrupt RATE      answers with a wrong checksum, with probability RATE (0..1)\n"
    "  --seed N            seed of the random faults (default 1)\n"
    "  --log FILE          one line per frame seen or sent\n"
    "  --replay FILE       play the converter and the module from a capture (written by\n"
    "                      dorvikctl --capture or DORVIK_CAPTURE): the k-th time a request\n"
    "                      comes it gets the echo and answer recorded the k-th time (the\n"
    "                      last one repeats), after the recorded delay unless --reply-delay\n"
    "                      is given;\n"
    "                      a request not in the capture gets its echo only. At the end it\n"
    "                      prints what did not match. Goes with --link, --log, --line-noise\n"
    "  --replay-strict     with --replay: exit 1 at the end when a request was not in the\n"
    "                      capture or a recorded answer was never played\n"
    "The GEM answers 10 (enters diagnostic mode) and 20 (leaves it) at any time, and,\n"
    "in diagnostic mode, 3F, 22 C9 FE (read flags) and B1 01 55 + 4 bytes\n"
    "(write flags 0-3).\n"
    "Without a frame for 5 s it leaves diagnostic mode.\n";

namespace {
bool parseRate(const char* text, double& rate) {
    char* end = nullptr;
    rate = std::strtod(text, &end);
    return end && *end == 0 && end != text && rate >= 0 && rate <= 1;
}
bool parseInt(const char* text, long min, long max, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && *end == 0 && end != text && value >= min && value <= max;
}
} // namespace

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    std::vector<std::string> given; // the options, for what goes with --replay
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0)
            given.push_back(arg);
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--no-echo") {
            o.noEcho = true;
        } else if (arg == "--silent") {
            o.silent = true;
        } else if (arg == "--wrong-service") {
            o.wrongService = true;
        } else if (arg == "--drop-write-answer") {
            o.dropWriteAnswer = true;
        } else if (arg == "--ignore-writes") {
            o.ignoreWrites = true;
        } else if (arg == "--replay-strict") {
            o.replayStrict = true;
        } else if (arg == "--link" || arg == "--state" || arg == "--log" || arg == "--replay") {
            const char* v = value();
            if (!v)
                return std::nullopt;
            (arg == "--link"    ? o.link
             : arg == "--state" ? o.stateFile
             : arg == "--log"   ? o.logFile
                                : o.replayFile) = v;
        } else if (arg == "--reply-delay" || arg == "--seed") {
            const char* v = value();
            long n = 0;
            if (!v)
                return std::nullopt;
            if (!parseInt(v, 0, arg == "--seed" ? 0x7fffffffL : 60000L, n)) {
                error = "bad value for " + arg + ": " + v;
                return std::nullopt;
            }
            if (arg == "--seed") {
                o.seed = static_cast<unsigned>(n);
            } else {
                o.replyDelayMs = static_cast<int>(n);
                o.replyDelayGiven = true;
            }
        } else if (arg == "--noise" || arg == "--corrupt") {
            const char* v = value();
            if (!v)
                return std::nullopt;
            if (!parseRate(v, arg == "--noise" ? o.noise : o.corrupt)) {
                error = "bad rate for " + arg + " (0 to 1): " + v;
                return std::nullopt;
            }
        } else if (arg == "--line-noise" || arg == "--line-noise-ms") {
            const char* v = value();
            long n = 0;
            if (!v)
                return std::nullopt;
            if (!parseInt(v, 0, arg == "--line-noise" ? 1000000L : 0x7fffffffL, n)) {
                error = "bad value for " + arg + ": " + v;
                return std::nullopt;
            }
            (arg == "--line-noise" ? o.lineNoise : o.lineNoiseMs) = static_cast<int>(n);
        } else if (arg == "--flags") {
            const char* v = value();
            if (!v)
                return std::nullopt;
            auto flags = ParseFlags(v);
            if (!flags) {
                error = std::string("bad flag bytes (five hex pairs): ") + v;
                return std::nullopt;
            }
            o.flags = *flags;
        } else if (arg == "--help" || arg == "-h") {
            error.clear();
            return std::nullopt;
        } else {
            error = "unknown option: " + arg;
            return std::nullopt;
        }
    }
    if (o.replayStrict && o.replayFile.empty()) {
        error = "--replay-strict goes with --replay FILE";
        return std::nullopt;
    }
    if (!o.replayFile.empty()) {
        // The capture says what the converter and the module do.
        for (const std::string& arg : given) {
            if (arg != "--replay" && arg != "--replay-strict" && arg != "--link" &&
                arg != "--log" && arg != "--reply-delay" && arg != "--line-noise" &&
                arg != "--line-noise-ms" && arg != "--seed") {
                error = arg + " does not go with --replay: the capture says what the converter "
                              "and the module do";
                return std::nullopt;
            }
        }
    }
    return o;
}

} // namespace gemsim
