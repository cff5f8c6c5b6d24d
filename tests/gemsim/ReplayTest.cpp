// gemsim --replay in-process: a capture read back, and played to requests
// that come in, with time passed by hand.
#include "tools/gemsim/Replay.h"
#include "tools/gemsim/CaptureFile.h"
#include "tools/gemsim/Options.h"

#include "buslink/Frame.h"
#include "tests/gemsim/FrameOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <optional>
#include <string>
#include <vector>

using gemsim::Bytes;

namespace {

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes Start = FrameOf(0x52, 0xF0, {0x10});
const Bytes Started = FrameOf(0xF0, 0x52, {0x50});
const Bytes Read = FrameOf(0x52, 0xF0, {0x22, 0xC9, 0xFE});
// Flags81 and Flags83 both answer Read and differ in the first flag byte, so a test can tell which
// recorded answer was played.
const Bytes Flags81 = FrameOf(0xF0, 0x52, {0x62, 0xC9, 0xFE, 0x81, 0x40, 0, 0, 0});
const Bytes Flags83 = FrameOf(0xF0, 0x52, {0x62, 0xC9, 0xFE, 0x83, 0x40, 0, 0, 0});
const Bytes KeepAlive = FrameOf(0x52, 0xF0, {0x3F});
const Bytes KeptAlive = FrameOf(0xF0, 0x52, {0x7F});
const Bytes Stop = FrameOf(0x52, 0xF0, {0x20});

// "0.120000 R 44 F0 ..." lines of a capture.
std::string Line(double seconds, char direction, const Bytes& bytes) {
    // Room enough for the longest time used here, 4294977.301000, with the direction and two
    // blanks; snprintf would cut a longer one short, not overrun.
    char time[32];
    std::snprintf(time, sizeof time, "%.6f %c ", seconds, direction);
    return time + gemsim::HexText(bytes) + "\n";
}

const std::string Header = "# dorvik-capture 1\n# port COM2 /dev/pts/3 10400 8N1\n"
                           "# started 2026-12-16T10:15:02.123+01:00\n";

// Fails the test when the text is refused but still returns a capture, an empty one: ASSERT cannot
// be used in a function that returns a value.
gemsim::Capture Parse(const std::string& text) {
    std::string error;
    std::optional<gemsim::Capture> capture = gemsim::ParseCapture(text, error);
    EXPECT_TRUE(capture) << error;
    return capture.value_or(gemsim::Capture{});
}

} // namespace

TEST(CaptureFile, RefusesABadLineWithItsNumberAndWhy) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "line 1: not a capture: it must begin with \"# dorvik-capture 1\""},
        {"0.000000 T 44 52 F0 10 96\n", "line 1: not a capture"},
        {"# dorvik-capture 2\n", "line 1: \"# dorvik-capture 2\": this gemsim reads"},
        {Header + "abc T 44\n", "line 4: \"abc\" is not a time in seconds"},
        {Header + "-1.0 T 44\n", "line 4: \"-1.0\" is not a time"},
        {Header + "1.5.2 T 44\n", "line 4: \"1.5.2\" is not a time"},
        {Header + "\n0.1\n", "line 5: no direction (T or R) after the time"},
        {Header + "0.1 X 44\n", "line 4: \"X\" is neither T (written) nor R (read)"},
        {Header + "0.1 T\n", "line 4: no bytes after T"},
        {Header + "0.1 R 44 4G\n", "line 4: \"4G\" is not a byte in hex (two digits)"},
        {Header + "0.1 R 445\n", "line 4: \"445\" is not a byte"},
        {Header + "0.2 T 44\n0.1 R 44\n", "line 5: the time 0.1 is before the time of the line"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(gemsim::ParseCapture(c.text, error)) << c.text;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
    }
    // Notes, blank lines, line ends of either kind and a second session whose
    // time starts again are all right.
    std::string error;
    // The time goes back from 0.5 to 0.0 here and is taken, since a new header stands between; the
    // last bad case above goes back without one.
    EXPECT_TRUE(gemsim::ParseCapture(Header + "\r\n# closed\r\n0.5 T 44 52 F0 10 96\r\n" + Header +
                                         "0.0 T 44 52 F0 10 96\n",
                                     error))
        << error;
}

TEST(CaptureFile, TakesEchoAndAnswerFromTheStreamReadDespiteNoiseAndSplitReads) {
    // The echo and the answer split over three reads, line noise among them.
    const std::string text =
        Header + Line(0.0, 'T', Read) + Line(0.05, 'R', Bytes{0x00, 0x01}) +
        Line(0.1, 'R', Read + Bytes{Flags81[0], Flags81[1]}) +
        Line(0.2, 'R', Bytes(Flags81.begin() + 2, Flags81.end()) + Bytes{0xFF});
    const gemsim::Capture capture = Parse(text);
    // A request is found by the bytes of its whole frame, and each has a list of exchanges. The
    // count is checked first because at() would throw for a missing key.
    ASSERT_EQ(capture.requests.count(Read), 1u);
    const gemsim::RecordedExchange& e = capture.requests.at(Read).at(0);
    EXPECT_EQ(e.line, 4);
    EXPECT_TRUE(e.echo);
    ASSERT_EQ(e.answer.size(), 1u);
    // Neither the 00 01 before the echo nor the FF after the answer is part of it, and the two
    // pieces read at 0.1 and 0.2 are one answer.
    EXPECT_EQ(e.answer[0].bytes, Flags81);
    EXPECT_EQ(e.answer[0].delayMs, 100); // where its first byte came
    EXPECT_TRUE(capture.anyEcho);
}

namespace {

struct Sequence {
    // Also the test's name, through the lambda at the end of the list of sequences, so it must be
    // unique and is kept to letters and digits.
    const char* name;
    std::string capture;
    std::vector<Bytes> sent;      // requests, one after the other
    // One entry for each of sent; an empty one means that nothing came back.
    std::vector<Bytes> replies;   // what came back for each, echo and answer
    int unmatched;                // requests not in the capture
    std::vector<int> unusedLines; // recorded exchanges never played
};

// GoogleTest finds this through the type's namespace and prints the name in place of the object's
// bytes.
void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

class ReplaySequence : public ::testing::TestWithParam<Sequence> {};

} // namespace

TEST_P(ReplaySequence, AnswersTheKthTimeAsRecordedTheKthTime) {
    const Sequence& s = GetParam();
    gemsim::Replay replay(Parse(s.capture), std::nullopt, nullptr);
    ASSERT_EQ(s.sent.size(), s.replies.size());
    std::int64_t now = 1000;
    // Requests come 10 s apart and answers are collected up to 5 s after each, far more than the
    // 0.1 s recorded, so none runs into the next request's.
    for (std::size_t i = 0; i < s.sent.size(); ++i, now += 10000) {
        Bytes out = replay.OnInput(s.sent[i].data(), s.sent[i].size(), now);
        out = out + replay.TakeDue(now + 5000);
        EXPECT_EQ(gemsim::HexText(out), gemsim::HexText(s.replies[i])) << "request " << i + 1;
    }
    // An entry carries how often its request came, so Stop sent twice adds up to 2.
    int unmatched = 0;
    for (const auto& u : replay.UnmatchedRequests())
        unmatched += u.times;
    EXPECT_EQ(unmatched, s.unmatched);
    std::vector<int> unused;
    for (const auto& u : replay.UnusedAnswers())
        unused.push_back(u.line);
    std::sort(unused.begin(), unused.end());
    EXPECT_EQ(unused, s.unusedLines);
    EXPECT_EQ(replay.UnmatchedRequests().empty() && replay.UnusedAnswers().empty(),
              s.unmatched == 0 && s.unusedLines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Replay, ReplaySequence,
    ::testing::Values(
        // read, write, read: the second read gets the changed flags, a third the same again.
        Sequence{"ReadWriteReadGivesTheChangedFlagsAndTheLastRepeats",
                 Header + Line(0, 'T', Read) + Line(0.1, 'R', Read + Flags81) +
                     Line(0.2, 'T', Read) + Line(0.3, 'R', Read + Flags83),
                 {Read, Read, Read},
                 {Read + Flags81, Read + Flags83, Read + Flags83},
                 0,
                 {}},
        Sequence{"ARequestNeverRecordedGetsItsEchoOnlyAndIsCounted",
                 Header + Line(0, 'T', Start) + Line(0.1, 'R', Start + Started),
                 {Start, Stop, Stop},
                 {Start + Started, Stop, Stop},
                 2,
                 {}},
        Sequence{"NoEchoInTheCaptureNoEchoInTheReplay",
                 Header + Line(0, 'T', Start) + Line(0.9, 'T', Start),
                 {Start, Stop},
                 {{}, {}},
                 1,
                 {}},
        Sequence{"AnEchoWithoutAnswerIsPlayedSo",
                 Header + Line(0, 'T', Start) + Line(0.1, 'R', Start),
                 {Start},
                 {Start},
                 0,
                 {}},
        Sequence{"EachSessionOfAnAppendedFileCountsOnInOrder",
                 Header + Line(0, 'T', Read) + Line(0.1, 'R', Read + Flags81) + Header +
                     Line(0, 'T', Read) + Line(0.1, 'R', Read + Flags83),
                 {Read, Read},
                 {Read + Flags81, Read + Flags83},
                 0,
                 {}},
        Sequence{"AnswersNeverPlayedAreNamedByTheirLine",
                 Header + Line(0, 'T', Read) + Line(0.1, 'R', Read + Flags81) +
                     Line(0.2, 'T', Read) + Line(0.3, 'R', Read + Flags83) + Line(0.4, 'T', Stop) +
                     Line(0.5, 'R', Stop),
                 {Read},
                 {Read + Flags81},
                 0,
                 {6, 8}},
        Sequence{"AKeepAliveSentLessOftenThanRecordedIsNoMismatch",
                 Header + Line(0, 'T', KeepAlive) + Line(0.1, 'R', KeepAlive + KeptAlive) +
                     Line(4.4, 'T', KeepAlive) + Line(4.5, 'R', KeepAlive + KeptAlive),
                 {KeepAlive},
                 {KeepAlive + KeptAlive},
                 0,
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Replay, AnswersAfterTheRecordedDelayOrTheReplyDelayGiven) {
    // The answer came 120 ms after the request and 110 after the echo; the delay counts from the
    // request, so it is due at 1000 + 120. The 10 ms before the echo are not played.
    const std::string text =
        Header + Line(10.0, 'T', Start) + Line(10.01, 'R', Start) + Line(10.12, 'R', Started);
    gemsim::Replay recorded(Parse(text), std::nullopt, nullptr);
    EXPECT_EQ(recorded.OnInput(Start.data(), Start.size(), 1000), Start); // the echo at once
    EXPECT_EQ(recorded.NextEventMs(), 1120);
    EXPECT_TRUE(recorded.TakeDue(1119).empty());
    EXPECT_EQ(recorded.TakeDue(1120), Started);
    EXPECT_EQ(recorded.NextEventMs(), -1);

    // The 5 replaces the recorded 120 ms and counts from the byte that completes the request: 1001
    // + 5 is 1006.
    gemsim::Replay given(Parse(text), 5, nullptr);
    // A request split over two writes is one request.
    EXPECT_TRUE(given.OnInput(Start.data(), 2, 1000).empty());
    EXPECT_EQ(given.OnInput(Start.data() + 2, Start.size() - 2, 1001), Start);
    EXPECT_EQ(given.TakeDue(1006), Started);
}

// Delays of 2^31 ms (almost 25 days) and more wait as recorded: none wraps
// into an answer at once.
TEST(Replay, RecordedDelaysOf2To31MillisecondsAndMoreWaitAsRecorded) {
    // 2147483648 is one more than a signed 32-bit number holds, and 4294967296 + 5 cut to 32 bits
    // would be a delay of 5 ms.
    for (const std::int64_t delayMs : {std::int64_t{2147483648}, std::int64_t{4294967296 + 5}}) {
        // Six decimals keep the millisecond: 2^31 ms after 10 s is written 2147493.648000.
        const std::string text = Header + Line(10.0, 'T', Start) + Line(10.0, 'R', Start) +
                                 Line(10.0 + static_cast<double>(delayMs) / 1000.0, 'R', Started);
        gemsim::Replay replay(Parse(text), std::nullopt, nullptr);
        EXPECT_EQ(replay.OnInput(Start.data(), Start.size(), 1000), Start);
        EXPECT_EQ(replay.NextEventMs(), 1000 + delayMs) << delayMs;
        EXPECT_TRUE(replay.TakeDue(1000 + delayMs - 1).empty()) << delayMs;
        EXPECT_EQ(replay.TakeDue(1000 + delayMs), Started) << delayMs;
    }
}

TEST(Replay, OptionsTakeTheCaptureAndRefuseWhatItDecides) {
    std::string error;
    const char* good[] = {"gemsim", "--replay", "c.txt",         "--replay-strict",
                          "--link", "/tmp/g",   "--reply-delay", "7"};
    auto o = gemsim::ParseOptions(8, const_cast<char**>(good), error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->replayFile, "c.txt");
    EXPECT_TRUE(o->replayStrict);
    // The number alone cannot tell a delay asked for from the default, and only one asked for may
    // replace the recorded delays.
    EXPECT_TRUE(o->replyDelayGiven);
    // Strict play needs a capture, a capture needs a file name, and options that would decide the
    // answers themselves cannot stand beside one.
    for (std::vector<const char*> bad :
         {std::vector<const char*>{"gemsim", "--replay-strict"},
          {"gemsim", "--replay", "c.txt", "--silent"},
          {"gemsim", "--replay", "c.txt", "--flags", "81 40 00 00 00"},
          {"gemsim", "--replay"}}) {
        EXPECT_FALSE(gemsim::ParseOptions(static_cast<int>(bad.size()),
                                          const_cast<char**>(bad.data()), error));
        EXPECT_FALSE(error.empty());
    }
}
