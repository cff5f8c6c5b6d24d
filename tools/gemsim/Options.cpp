#include "Options.h"

#include "tools/cli/ToolCommandLine.h"

#include <QCommandLineOption>

#include <cstdlib>
#include <tuple>
#include <utility>

namespace gemsim {

namespace {
const char* const Epilogue =
    "The GEM answers 10 (enters diagnostic mode) and 20 (leaves it) at any time, and,\n"
    "in diagnostic mode, 3F, 22 C9 FE (read flags) and B1 01 55 + 4 bytes\n"
    "(write flags 0-3).\n"
    "Without a frame for 5 s it leaves diagnostic mode.\n";

// The whole text must be a number: end == text catches an empty one, and *end catches a rest, as
// in "0.5x". A NaN fails both comparisons. rate is written even on failure, so the caller must
// drop it then.
bool parseRate(const char* text, double& rate) {
    char* end = nullptr;
    rate = std::strtod(text, &end);
    return end && *end == 0 && end != text && rate >= 0 && rate <= 1;
}
// Base 10 only: "0x10" stops at the x and is refused, and "010" is ten. As in parseRate, value is
// written before the checks, so it counts only when the result is true.
bool parseInt(const char* text, long min, long max, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && *end == 0 && end != text && value >= min && value <= max;
}
} // namespace

namespace {
struct Declared {
    QCommandLineOption link{QStringList{"l", "link"},
                            "Also make PATH a symbolic link to the pseudo-terminal.", "PATH"};
    QCommandLineOption replyDelay{QStringList{"d", "reply-delay"},
                                  "Answer after MS milliseconds (default 20).", "MS"};
    QCommandLineOption flags{QStringList{"f", "flags"},
                             "The five flag bytes at start (default \"81 40 00 00 00\").",
                             "HH HH HH HH HH"};
    QCommandLineOption state{"state", "Load the flag bytes from FILE and save every change to it.",
                             "FILE"};
    QCommandLineOption noEcho{"no-echo", "No converter: nothing comes back at all."};
    QCommandLineOption silent{"silent", "The converter echoes, the module never answers."};
    QCommandLineOption wrongService{"wrong-service",
                                    "The module answers a read of the flags with F1 01 55."};
    QCommandLineOption dropWriteAnswer{"drop-write-answer",
                                       "The module writes the flags, but its answer is lost."};
    QCommandLineOption ignoreWrites{"ignore-writes",
                                    "The module answers a write of the flags but keeps its flags."};
    QCommandLineOption noise{"noise", "Random bytes between frames, with probability RATE (0..1).",
                             "RATE"};
    QCommandLineOption lineNoise{"line-noise",
                                 "BPS bytes a second of noise that can never start a frame, sent "
                                 "all the time (the line's full rate is about 1040).",
                                 "BPS"};
    QCommandLineOption lineNoiseMs{
        "line-noise-ms", "Line noise only during the first MS milliseconds (0: for ever).", "MS"};
    QCommandLineOption corrupt{
        "corrupt", "Answers with a wrong checksum, with probability RATE (0..1).", "RATE"};
    QCommandLineOption minGap{
        "min-gap",
        "A strict module: a request that comes sooner than MS milliseconds after its last "
        "answer is ignored (echoed, never answered) and logged.",
        "MS"};
    QCommandLineOption seed{"seed", "Seed of the random faults (default 1).", "N"};
    QCommandLineOption log{"log", "One line per frame seen or sent.", "FILE"};
    QCommandLineOption replay{
        "replay",
        "Play the converter and the module from a capture (written by dorvikctl --capture or "
        "DORVIK_CAPTURE): the k-th time a request comes it gets the echo and answer recorded the "
        "k-th time (the last one repeats), after the recorded delay unless --reply-delay is given; "
        "a request not in the capture gets its echo only. At the end it prints what did not "
        "match. Goes with --link, --log, --line-noise.",
        "FILE"};
    QCommandLineOption replayStrict{"replay-strict",
                                    "With --replay: exit 1 at the end when a request was not in "
                                    "the capture or a recorded answer was never played."};

    explicit Declared(toolcli::ToolCommandLine& commandLine) {
        for (const QCommandLineOption* option :
             {&link, &replyDelay, &flags, &state, &noEcho, &silent, &wrongService, &dropWriteAnswer,
              &ignoreWrites, &noise, &lineNoise, &lineNoiseMs, &corrupt, &minGap, &seed, &log,
              &replay, &replayStrict})
            commandLine.Parser().addOption(*option);
        commandLine.SetEpilogue(Epilogue);
    }
};

const QString Program = "gemsim";
const QString Description =
    "Plays the serial bus converter and the GEM (address 0x52) behind a pseudo-terminal.\n"
    "The first line of output is the pseudo-terminal's path. Runs until interrupted.";
} // namespace

std::string HelpText() {
    toolcli::ToolCommandLine commandLine(Program, "[options]", Description);
    // Built for what its constructor does to commandLine: without it the help would lack the
    // options and the epilogue.
    Declared declared(commandLine);
    return commandLine.HelpText();
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error,
                                    toolcli::Request* request) {
    toolcli::ToolCommandLine commandLine(Program, "[options]", Description);
    const Declared d(commandLine);
    const toolcli::Request asked = commandLine.Parse(argc, argv);
    if (request)
        *request = asked;
    error.clear();
    if (asked == toolcli::Request::Help || asked == toolcli::Request::Version)
        return std::nullopt;
    const auto refuse = [&](const std::string& why) -> std::optional<Options> {
        error = why;
        if (request)
            *request = toolcli::Request::WrongUse;
        return std::nullopt;
    };
    if (asked == toolcli::Request::WrongUse)
        return refuse(commandLine.Error().toStdString());
    const QCommandLineParser& p = commandLine.Parser();
    if (!p.positionalArguments().isEmpty())
        return refuse("unexpected argument '" + p.positionalArguments().first().toStdString() +
                      "'");

    Options o;
    const auto text = [&](const QCommandLineOption& option) {
        return p.value(option).toLocal8Bit().toStdString();
    };
    const auto name = [](const QCommandLineOption& option) {
        return "--" + option.names().last().toStdString();
    };
    o.noEcho = p.isSet(d.noEcho);
    o.silent = p.isSet(d.silent);
    o.wrongService = p.isSet(d.wrongService);
    o.dropWriteAnswer = p.isSet(d.dropWriteAnswer);
    o.ignoreWrites = p.isSet(d.ignoreWrites);
    o.replayStrict = p.isSet(d.replayStrict);
    o.link = text(d.link);
    o.stateFile = text(d.state);
    o.logFile = text(d.log);
    o.replayFile = text(d.replay);
    long n = 0;
    if (p.isSet(d.replyDelay)) {
        if (!parseInt(text(d.replyDelay).c_str(), 0, 60000L, n))
            return refuse("bad value for --reply-delay: " + text(d.replyDelay));
        o.replyDelayMs = static_cast<int>(n);
        o.replyDelayGiven = true;
    }
    if (p.isSet(d.seed)) {
        if (!parseInt(text(d.seed).c_str(), 0, 0x7fffffffL, n))
            return refuse("bad value for --seed: " + text(d.seed));
        o.seed = static_cast<unsigned>(n);
    }
    for (const auto& [option, rate] :
         {std::pair{&d.noise, &o.noise}, std::pair{&d.corrupt, &o.corrupt}})
        if (p.isSet(*option) && !parseRate(text(*option).c_str(), *rate))
            return refuse("bad rate for " + name(*option) + " (0 to 1): " + text(*option));
    for (const auto& [option, limit, value] :
         {std::tuple{&d.lineNoise, 1000000L, &o.lineNoise},
          std::tuple{&d.lineNoiseMs, 0x7fffffffL, &o.lineNoiseMs},
          std::tuple{&d.minGap, 60000L, &o.minGapMs}}) {
        if (!p.isSet(*option))
            continue;
        if (!parseInt(text(*option).c_str(), 0, limit, n))
            return refuse("bad value for " + name(*option) + ": " + text(*option));
        *value = static_cast<int>(n);
    }
    if (p.isSet(d.flags)) {
        auto flags = ParseFlags(text(d.flags));
        if (!flags)
            return refuse("bad flag bytes (five hex pairs): " + text(d.flags));
        o.flags = *flags;
    }
    if (o.replayStrict && !p.isSet(d.replay))
        return refuse("--replay-strict goes with --replay FILE");
    if (p.isSet(d.replay)) {
        // The capture says what the converter and the module do.
        for (const QCommandLineOption* option :
             {&d.flags, &d.state, &d.noEcho, &d.silent, &d.wrongService, &d.dropWriteAnswer,
              &d.ignoreWrites, &d.noise, &d.corrupt, &d.minGap})
            if (p.isSet(*option))
                return refuse(name(*option) + " does not go with --replay: the capture says what "
                                              "the converter and the module do");
    }
    return o;
}

} // namespace gemsim
