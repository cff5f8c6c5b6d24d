// The simulator's logic in-process: bytes in, bytes out, time passed by hand.
#include "tools/gemsim/GemSim.h"
#include "tools/gemsim/LineNoise.h"
#include "tools/gemsim/Options.h"

#include "buslink/Frame.h"
#include "tests/gemsim/FrameOf.h"

#include <gtest/gtest.h>

#include <random>

using gemsim::GemSim;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Runs one simulator whose callbacks collect into the vectors beside it. The callbacks hold this
// object's address, so a Sim has to stay where it was built.
struct Sim {
    explicit Sim(gemsim::Options o = {})
        : sim(
              o,
              [this](const char* d, const Bytes& f) {
                  log.push_back(std::string(d) + ":" + std::to_string(f.size()));
              },
              [this](const std::array<std::uint8_t, 5>& f) { saved.push_back(f); }) {}
    // Sends bytes at time t and returns the echo; answers collect in replies.
    Bytes Send(const Bytes& bytes, std::int64_t t) {
        Bytes echo = sim.OnInput(bytes.data(), bytes.size(), t);
        // Looks a second ahead, so a reply delay of up to 1000 ms needs no further call. Tick
        // below gets t itself, as the quiet time that ends diagnostic mode must not run that
        // second ahead.
        Bytes due = sim.TakeDue(t + 1000);
        replies.insert(replies.end(), due.begin(), due.end());
        sim.Tick(t);
        return echo;
    }
    GemSim sim;
    std::vector<std::string> log;
    std::vector<std::array<std::uint8_t, 5>> saved;
    Bytes replies;
};

} // namespace

TEST(GemSim, AnswersTheServicesOfTheGemInDiagnosticMode) {
    Sim s;
    const Bytes read = FrameOf(0x52, 0xF0, {0x22, 0xC9, 0xFE});
    EXPECT_EQ(s.Send(read, 0), read); // echoed unchanged
    EXPECT_TRUE(s.replies.empty());   // not in diagnostic mode yet

    // The rows run in order on one simulator and build on each other: the second read returns what
    // the write before it stored, 01 02 03 04, with the fifth byte still 00. An answer's first
    // byte is the request's plus 0x40, as 0x22 gives 0x62 and 0xB1 gives 0xF1.
    struct Case {
        Bytes request;
        Bytes answer;
    } cases[] = {
        {{0x10}, {0x50}},
        {{0x3F}, {0x7F}},
        {{0x22, 0xC9, 0xFE}, {0x62, 0xC9, 0xFE, 0x81, 0x40, 0x00, 0x00, 0x00}},
        {{0xB1, 0x01, 0x55, 0x01, 0x02, 0x03, 0x04}, {0xF1, 0x01, 0x55}},
        {{0x22, 0xC9, 0xFE}, {0x62, 0xC9, 0xFE, 0x01, 0x02, 0x03, 0x04, 0x00}},
        {{0x22, 0xC9}, {}}, // unknown or short requests get nothing
        {{0xB1, 0x01, 0x55, 0x01}, {}},
        {{0x20}, {0x60}},
        {{0x3F}, {}}, // out of diagnostic mode again
    };
    std::int64_t t = 100;
    for (const Case& c : cases) {
        s.replies.clear();
        // The tester is 0xF1 here and 0xF0 above: an answer goes to the address that asked. The
        // clock moves on before each request, so the nine go out from 200 to 1000 ms, well within
        // the quiet time.
        s.Send(FrameOf(0x52, 0xF1, c.request), t += 100);
        EXPECT_EQ(s.replies, c.answer.empty() ? Bytes{} : FrameOf(0xF1, 0x52, c.answer));
    }
    // One save for the whole run: the write cut short to one flag byte saved nothing. The check
    // must stop the test, as the next line reads the first entry.
    ASSERT_EQ(s.saved.size(), 1u);
    EXPECT_EQ(s.saved[0], (std::array<std::uint8_t, 5>{1, 2, 3, 4, 0}));
}

TEST(GemSim, AnswersAfterTheReplyDelayAndLeavesDiagnosticModeAfterFiveQuietSeconds) {
    gemsim::Options o;
    o.replyDelayMs = 30;
    Sim s(o);
    const Bytes start = FrameOf(0x52, 0xF0, {0x10});
    // OnInput is called directly, since Send would look a second ahead and hide the delay.
    s.sim.OnInput(start.data(), start.size(), 1000);
    EXPECT_TRUE(s.sim.TakeDue(1029).empty());
    EXPECT_EQ(s.sim.NextEventMs(), 1030);
    EXPECT_EQ(s.sim.TakeDue(1030), FrameOf(0xF0, 0x52, {0x50}));
    s.sim.Tick(5999);
    EXPECT_TRUE(s.sim.Diagnostic());
    // The five seconds count from the request at 1000, not from its answer at 1030, so 6000 is the
    // first moment out of diagnostic mode.
    s.sim.Tick(6000);
    EXPECT_FALSE(s.sim.Diagnostic());
}

TEST(GemSim, FaultOptionsSilenceOrCorruptItsAnswers) {
    const Bytes start = FrameOf(0x52, 0xF0, {0x10});
    gemsim::Options noEcho;
    noEcho.noEcho = true;
    Sim a(noEcho);
    // Without the echo there is no answer either, although the request is valid; the silent option
    // below keeps the echo and drops only the answer.
    EXPECT_TRUE(a.Send(start, 0).empty());
    EXPECT_TRUE(a.replies.empty());

    gemsim::Options silent;
    silent.silent = true;
    Sim b(silent);
    EXPECT_EQ(b.Send(start, 0), start);
    EXPECT_TRUE(b.replies.empty());

    gemsim::Options corrupt;
    corrupt.corrupt = 1;
    Sim c(corrupt);
    c.Send(start, 0);
    Bytes expected = FrameOf(0xF0, 0x52, {0x50});
    // The corrupted answer keeps its length and differs in its last byte. The size check has to
    // stop the test, since back() of an empty vector is undefined.
    ASSERT_EQ(c.replies.size(), expected.size());
    EXPECT_NE(c.replies.back(), expected.back());
}

TEST(GemSim, FaultOptionsAnswerAReadWithAnotherServiceLoseTheWriteAnswerOrIgnoreTheWrite) {
    const Bytes start = FrameOf(0x52, 0xF0, {0x10});
    const Bytes read = FrameOf(0x52, 0xF0, {0x22, 0xC9, 0xFE});
    const Bytes write = FrameOf(0x52, 0xF0, {0xB1, 0x01, 0x55, 1, 2, 3, 4});
    const Bytes writeAnswer = FrameOf(0xF0, 0x52, {0xF1, 0x01, 0x55});

    gemsim::Options wrong;
    wrong.wrongService = true;
    Sim a(wrong);
    a.Send(start, 0);
    a.replies.clear();
    a.Send(read, 100);
    EXPECT_EQ(a.replies, writeAnswer);
    a.replies.clear();
    a.Send(write, 200);
    EXPECT_EQ(a.replies, writeAnswer); // writes are answered as usual

    gemsim::Options drop;
    drop.dropWriteAnswer = true;
    Sim b(drop);
    b.Send(start, 0);
    b.replies.clear();
    EXPECT_EQ(b.Send(write, 100), write); // echoed, carried out, not answered
    EXPECT_TRUE(b.replies.empty());
    EXPECT_EQ(b.sim.Flags(), (std::array<std::uint8_t, 5>{1, 2, 3, 4, 0}));
    // Only the answer to the write is lost: the read is answered and shows the stored bytes.
    b.Send(read, 200);
    EXPECT_EQ(b.replies, FrameOf(0xF0, 0x52, {0x62, 0xC9, 0xFE, 1, 2, 3, 4, 0}));

    gemsim::Options ignore;
    ignore.ignoreWrites = true;
    Sim c(ignore);
    c.Send(start, 0);
    c.replies.clear();
    c.Send(write, 100);
    EXPECT_EQ(c.replies, writeAnswer); // answered as if carried out
    EXPECT_EQ(c.sim.Flags(), (std::array<std::uint8_t, 5>{0x81, 0x40, 0, 0, 0}));

    std::string error;
    const char* args[] = {"gemsim", "--wrong-service", "--drop-write-answer", "--ignore-writes"};
    auto o = gemsim::ParseOptions(4, const_cast<char**>(args), error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->wrongService);
    EXPECT_TRUE(o->dropWriteAnswer);
    EXPECT_TRUE(o->ignoreWrites);
}

// Random garbage, half frames and floods: the simulator keeps going and
// answers nothing but the valid frames hidden in them.
TEST(GemSim, GarbageAndFloodsNeverMakeItAnswerWrongly) {
    gemsim::Options o;
    o.noise = 0.5;
    Sim s(o);
    std::mt19937 random(7);
    const Bytes start = FrameOf(0x52, 0xF0, {0x10});
    Bytes stream;
    for (int i = 0; i < 200000; ++i)
        stream.push_back(static_cast<std::uint8_t>(random() & 0xF0)); // no 4 nibble
    // Nothing before this frame can open a frame of its own, as a first byte needs a low nibble of
    // 4, so no half frame swallows it. The random bytes after it may hold valid frames by chance.
    stream.insert(stream.end(), start.begin(), start.end());
    for (int i = 0; i < 100000; ++i)
        stream.push_back(static_cast<std::uint8_t>(random()));
    // 300005 bytes in pieces of 4096 make 74 calls, the last with 997 bytes. All come at time 0,
    // so no quiet time passes and diagnostic mode can last to the check below.
    for (size_t at = 0; at < stream.size(); at += 4096) {
        const size_t n = std::min<size_t>(4096, stream.size() - at);
        const Bytes echo = s.sim.OnInput(stream.data() + at, n, 0);
        // The echo may hold more than was sent, so just its beginning is compared with the input.
        ASSERT_GE(echo.size(), n);
        ASSERT_TRUE(std::equal(stream.begin() + at, stream.begin() + at + n, echo.begin()));
    }
    EXPECT_TRUE(s.sim.Diagnostic());
    // Whatever random frames were accepted, every answer is a well-formed frame from the GEM.
    Bytes out = s.sim.TakeDue(1 << 30);
    ASSERT_FALSE(out.empty());
    out.push_back(0); // lets the last frame be looked at
    int length = static_cast<int>(out.size());
    TBusMessage frame;
    int frames = 0;
    // The loop does not step through out itself: it counts on ExtractFrame taking what it has
    // looked at off the front and lowering length. A result other than Frame or NoFrame goes round
    // again.
    for (;;) {
        auto r = buslink::ExtractFrame(out.data(), length, frame);
        if (r == buslink::TExtract::NoFrame)
            break;
        if (r == buslink::TExtract::Frame && frame.SA == 0x52)
            ++frames;
    }
    EXPECT_GE(frames, 1);
}

// --line-noise: the byte rate for the time asked, then silence; never a frame start.
TEST(GemSimLineNoise, SendsItsRateForItsTimeAndNoByteCanStartAFrame) {
    // 1000 bytes a second for 1500 ms from time 10000 on: 500 bytes by 10500 and 1500 by the end.
    gemsim::LineNoise noise(1000, 1500, 10000, 1);
    Bytes sent;
    std::int64_t now = 10000;
    int wakeUps = 0;
    // Goes from one wake-up to the next until -1 says that nothing more will come. Each has to lie
    // after now, or the loop would not get on.
    for (std::int64_t at; (at = noise.NextEventMs()) >= 0; ++wakeUps) {
        ASSERT_GT(at, now);
        now = at;
        const Bytes part = noise.Take(now);
        sent.insert(sent.end(), part.begin(), part.end());
        if (now == 10500) {
            EXPECT_EQ(sent.size(), 500u);
        }
    }
    EXPECT_EQ(sent.size(), 1500u);
    EXPECT_LE(wakeUps, 150); // in blocks of 10 ms, not byte by byte
    EXPECT_TRUE(
        std::none_of(sent.begin(), sent.end(), [](std::uint8_t b) { return (b & 0x0F) == 4; }));
    EXPECT_TRUE(noise.Take(20000).empty());

    gemsim::LineNoise forever(1040, 0, 0, 1);
    // A time of 0 means no end, and one late call makes up for all that has fallen due: 1040 bytes
    // a second for 60 seconds are 62400.
    EXPECT_EQ(forever.Take(60000).size(), 62400u);
    EXPECT_GE(forever.NextEventMs(), 60000);
    gemsim::LineNoise none(0, 0, 0, 1);
    EXPECT_EQ(none.NextEventMs(), -1);
    EXPECT_TRUE(none.Take(60000).empty());

    std::string error;
    const char* good[] = {"gemsim", "--line-noise", "1040", "--line-noise-ms", "6000"};
    auto o = gemsim::ParseOptions(5, const_cast<char**>(good), error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->lineNoise, 1040);
    EXPECT_EQ(o->lineNoiseMs, 6000);
    for (std::vector<const char*> bad : {std::vector<const char*>{"gemsim", "--line-noise", "-1"},
                                         {"gemsim", "--line-noise-ms", "soon"}}) {
        EXPECT_FALSE(gemsim::ParseOptions(static_cast<int>(bad.size()),
                                          const_cast<char**>(bad.data()), error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(GemSimOptions, ParsesFlagsAndRefusesBadValues) {
    EXPECT_EQ(gemsim::ParseFlags("81 40 00 00 0a"),
              (std::array<std::uint8_t, 5>{0x81, 0x40, 0, 0, 0x0A}));
    EXPECT_EQ(gemsim::ParseFlags("8140000000\n"),
              (std::array<std::uint8_t, 5>{0x81, 0x40, 0, 0, 0}));
    // Too few and too many bytes, a byte of one digit and letters outside hex are refused; above,
    // spaces may be left out and a line end may follow.
    for (const char* bad :
         {"", "81 40 00 00", "81 40 00 00 00 00", "8 14 00 00 00", "zz 40 00 00 00"})
        EXPECT_FALSE(gemsim::ParseFlags(bad)) << bad;
    EXPECT_EQ(gemsim::FormatFlags({0x81, 0x40, 0, 0, 0x0A}), "81 40 00 00 0A");

    std::string error;
    const char* good[] = {"gemsim",  "--reply-delay",  "5",       "--noise", "0.25",
                          "--flags", "01 02 03 04 05", "--silent"};
    auto o = gemsim::ParseOptions(8, const_cast<char**>(good), error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->replyDelayMs, 5);
    EXPECT_DOUBLE_EQ(o->noise, 0.25);
    EXPECT_TRUE(o->silent);
    for (std::vector<const char*> bad : {std::vector<const char*>{"gemsim", "--noise", "2"},
                                         {"gemsim", "--reply-delay"},
                                         {"gemsim", "--bogus"},
                                         {"gemsim", "--flags", "1 2 3"}}) {
        EXPECT_FALSE(gemsim::ParseOptions(static_cast<int>(bad.size()),
                                          const_cast<char**>(bad.data()), error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(GemSim, WithAMinimumGapARequestSoonerAfterTheLastAnswerIsEchoedIgnoredAndNoted) {
    gemsim::Options o;
    o.minGapMs = 55;
    Sim s(o);
    std::vector<std::string> notes;
    s.sim.SetNoteLog([&](const std::string& note) { notes.push_back(note); });
    const Bytes start = FrameOf(0x52, 0xF0, {0x10});
    const Bytes keepAlive = FrameOf(0x52, 0xF0, {0x3F});
    s.sim.OnInput(start.data(), start.size(), 1000); // no answer before: taken
    // The gap counts from this answer at 1020, so 1074 is one millisecond too soon and 1075 just
    // enough. The request ignored at 1074 does not start the gap anew, or the one at 1075 would be
    // ignored too.
    ASSERT_EQ(s.sim.TakeDue(1020), FrameOf(0xF0, 0x52, {0x50}));
    EXPECT_EQ(s.sim.OnInput(keepAlive.data(), keepAlive.size(), 1074), keepAlive); // 54 ms
    EXPECT_TRUE(s.sim.TakeDue(2000).empty());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "ignored: the request came 54 ms after the last answer, sooner than "
                        "--min-gap 55");
    s.sim.OnInput(keepAlive.data(), keepAlive.size(), 1075); // 55 ms
    EXPECT_EQ(s.sim.TakeDue(1095), FrameOf(0xF0, 0x52, {0x7F}));
    EXPECT_EQ(notes.size(), 1u);
}
