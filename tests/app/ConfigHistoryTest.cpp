// The history file: its line format, which reads it appends, and a file that
// cannot be written.
#include "app/ConfigHistory.h"
#include "buslink/GemProtocol.h"
#include "buslink/Request.h"
#include "platform/os/WholeFile.h"
#include "tests/common/SpecialFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string Port = "COM2 /dev/ttyUSB0";

// A fixed offset instead of the local zone keeps the expected texts the same on every machine.
QDateTime At(int hour, int minute, int second, int offsetSeconds) {
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute, second), Qt::OffsetFromUTC,
                     offsetSeconds);
}

TEST(ConfigHistoryFormat, TimesCarryTheirOffsetInDigits) {
    EXPECT_EQ(HistoryTime(At(10, 15, 2, 3600)), "2026-12-16T10:15:02+01:00");
    EXPECT_EQ(HistoryTime(At(10, 15, 2, 0)), "2026-12-16T10:15:02+00:00");
    // The offset is -12600 seconds, so hours and minutes must both be taken from its absolute
    // value: -03:30.
    EXPECT_EQ(HistoryTime(At(23, 59, 59, -(3 * 3600 + 30 * 60))), "2026-12-16T23:59:59-03:30");
}

struct WriteCase {
    TWriteOutcome outcome;
    const char* text;
};

TEST(ConfigHistoryFormat, ReadAndWriteLinesAreTabSeparatedAndReadBack) {
    // A read carries five flag bytes and a write four; the 0F in the fifth shows that the read
    // line keeps it.
    const TReadFlags flags{0x81, 0x40, 0x00, 0x00, 0x0F};
    const std::string read = ReadLine("2026-12-16T10:15:02+01:00", Port, flags);
    EXPECT_EQ(read, "2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 0F\n");
    // The parser is given the line without its line end, so the final character is cut off first.
    const THistoryEntry entry = ParseHistoryLine(read.substr(0, read.size() - 1));
    EXPECT_EQ(entry.Kind, THistoryEntry::TKind::Read);
    EXPECT_EQ(entry.Flags, flags);
    EXPECT_EQ(entry.Port, Port);

    for (const WriteCase& c :
         {WriteCase{TWriteOutcome::Ok, "ok"}, WriteCase{TWriteOutcome::Unchanged, "unchanged"},
          WriteCase{TWriteOutcome::NoReply, "no reply"},
          WriteCase{TWriteOutcome::NoEcho, "no echo"},
          WriteCase{TWriteOutcome::WrongAnswer, "wrong answer"},
          WriteCase{TWriteOutcome::Mismatch, "mismatch"}}) {
        const std::string line = WriteLine("2026-12-16T10:15:09+01:00", Port, {0x81, 0x40, 0, 0},
                                           {0x89, 0x40, 0, 0}, c.outcome);
        EXPECT_EQ(line, std::string("2026-12-16T10:15:09+01:00\twrite\tCOM2 /dev/ttyUSB0\t"
                                    "81 40 00 00 -> 89 40 00 00\t") +
                            c.text + "\n");
        const THistoryEntry w = ParseHistoryLine(line.substr(0, line.size() - 1));
        EXPECT_EQ(w.Kind, THistoryEntry::TKind::Write) << c.text;
        EXPECT_EQ(w.Written, (TWrittenFlags{0x89, 0x40, 0, 0}));
        EXPECT_EQ(w.Outcome, c.text);
    }
    EXPECT_EQ(ParseHistoryLine("not a history line").Kind, THistoryEntry::TKind::Unknown);
    EXPECT_EQ(ParseHistoryLine("t\tread\tCOM2 x\t81 40 00 00").Kind,
              THistoryEntry::TKind::Unknown); // four bytes are no read
}

class ConfigHistoryFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // A fixed clock lets whole lines be compared, time included.
        history_.SetClock([] { return At(10, 15, 2, 3600); });
    }
    // Splits at LF only, so a CR stays in the text. A final line end adds no empty line: "a\nb"
    // and "a\nb\n" both give two lines. A file that cannot be read gives none.
    std::vector<std::string> Lines() const {
        std::string bytes;
        if (!platform::ReadWholeFile(path_, bytes))
            return {};
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find('\n', start);
            // Without a further LF, end is npos and the huge count is clamped by substr to the
            // rest of the text.
            lines.push_back(bytes.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return lines;
    }
    QTemporaryDir dir_;
    // Members are initialised in the order of declaration, so dir_ must come before path_, and
    // path_ before history_.
    std::string path_ = dir_.filePath("gem-history.log").toStdString();
    TConfigHistory history_{path_};
};

TEST_F(ConfigHistoryFile, AReadIsAppendedOnlyWhenItDiffersFromTheLastReadLine) {
    const TReadFlags a{0x81, 0x40, 0, 0, 0};
    const TReadFlags b{0x83, 0x40, 0, 0, 0};
    EXPECT_TRUE(history_.RecordRead(Port, a));
    // The result is true although nothing is written: it reports failure, not whether a line was
    // added. The line count tells the two apart.
    EXPECT_TRUE(history_.RecordRead(Port, a)); // equal: not repeated
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(history_.RecordRead(Port, b));
    EXPECT_TRUE(
        history_.RecordWrite(Port, {0x83, 0x40, 0, 0}, {0x87, 0x40, 0, 0}, TWriteOutcome::NoReply));
    // A write line between them does not count: b is still the last read.
    EXPECT_TRUE(history_.RecordRead(Port, b));
    // Only the latest read counts, so flags that stand further up in the file are recorded again.
    // Six calls therefore leave four lines.
    EXPECT_TRUE(history_.RecordRead(Port, a)); // back to a: differs from b
    EXPECT_THAT(Lines(),
                ElementsAre("2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00",
                            "2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t83 40 00 00 00",
                            "2026-12-16T10:15:02+01:00\twrite\tCOM2 /dev/ttyUSB0\t"
                            "83 40 00 00 -> 87 40 00 00\tno reply",
                            "2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00"));

    std::vector<THistoryEntry> entries;
    ASSERT_TRUE(history_.Load(entries));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].Kind, THistoryEntry::TKind::Write);
}

TEST_F(ConfigHistoryFile, LinesOfAnotherWriterAreKeptAndTheRuleReadsThem) {
    // Another program appended a read with other flags, without a final line end.
    ASSERT_TRUE(platform::WriteWholeFile(
        path_, "2026-01-01T00:00:00+00:00\tread\tCOM1 /dev/ttyS0\t81 40 00 00 00\r\n"
               "garbage\n"
               "2026-01-01T00:00:01+00:00\tread\tCOM1 /dev/ttyS0\t01 00 00 00 00"));
    std::vector<THistoryEntry> entries;
    ASSERT_TRUE(history_.Load(entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Kind, THistoryEntry::TKind::Read); // CR LF ends taken
    EXPECT_EQ(entries[1].Kind, THistoryEntry::TKind::Unknown);
    // These flags equal those of the unterminated last line. Port and time differ, yet nothing is
    // added, so the comparison goes by the flags alone.
    EXPECT_TRUE(history_.RecordRead(Port, {0x01, 0, 0, 0, 0}));
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(ConfigHistoryFile, AFileThatCannotBeWrittenIsReportedWithItsReason) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("gem-history.log")); // a folder where the file goes
    std::string why;
    EXPECT_FALSE(history_.RecordRead(Port, {0x81, 0x40, 0, 0, 0}, &why));
    EXPECT_THAT(why, Not(IsEmpty()));
    // Emptied so that the reason left by the failed read cannot pass for one from the write.
    why.clear();
    EXPECT_FALSE(history_.RecordWrite(Port, {}, {}, TWriteOutcome::Ok, &why));
    EXPECT_THAT(why, Not(IsEmpty()));
}

// The last read is looked for from the end, so what lies before the last
// LastReadReach bytes costs nothing and is not looked at.
TEST_F(ConfigHistoryFile, TheLastReadIsFoundFromTheEndWithinItsReach) {
    const std::string read = "2026-01-01T00:00:00+00:00\tread\tCOM1 /dev/ttyS0\t81 40 00 00 00\n";
    const std::string write = "2026-01-01T00:00:01+00:00\twrite\tCOM1 /dev/ttyS0\t"
                              "81 40 00 00 -> 83 40 00 00\tno reply\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool appended; // a read of 81 40 00 00 00 adds a line
    };
    // Grows until the file is longer than the reach, which leaves at least the first byte of the
    // read at offset 0 outside it.
    std::string farBehind = read;
    while (static_cast<std::int64_t>(farBehind.size()) <= TConfigHistory::LastReadReach)
        farBehind += write;
    // Stops before the write line that would bring the size up to the reach, so the read at the
    // start is still wholly inside.
    std::string justWithin = read;
    while (static_cast<std::int64_t>(justWithin.size() + write.size()) <
           TConfigHistory::LastReadReach)
        justWithin += write;
    // Has no line end, so that each case below can add one or leave it out.
    const std::string other = "2026-01-01T00:00:02+00:00\tread\tCOM1 /dev/ttyS0\t01 00 00 00 00";
    for (const Case& c : {
             Case{"only line, no line end", read.substr(0, read.size() - 1), false},
             Case{"CR LF ends", read.substr(0, read.size() - 1) + "\r\n" + write, false},
             Case{"another read after it", read + other + "\n", true},
             Case{"another read last, no line end", read + other, true},
             Case{"writes after it, within reach", justWithin, false},
             Case{"beyond reach: recorded again", farBehind, true},
             Case{"nothing but noise", "no history\n\n\n", true},
             Case{"empty file", "", true},
         }) {
        // One history_ serves all the cases while the file is replaced under it. A last read
        // remembered in the object would suppress the lines that later cases expect.
        ASSERT_TRUE(platform::WriteWholeFile(path_, c.bytes));
        const std::size_t before = Lines().size();
        ASSERT_TRUE(history_.RecordRead(Port, {0x81, 0x40, 0, 0, 0})) << c.name;
        // For the unterminated last read, the count goes from 2 to 3 only if the missing line end
        // is supplied first; otherwise the new text would join that line and the count would stay
        // at 2.
        EXPECT_EQ(Lines().size() - before, c.appended ? 1u : 0u) << c.name;
    }
}

TEST_F(ConfigHistoryFile, ForEachNumbersTheLinesAndStopsWhereTheVisitorDoes) {
    // The empty line is skipped and takes no number, so b is 2 and c is 3, and b loses its CR.
    ASSERT_TRUE(platform::WriteWholeFile(path_, "a\n\nb\r\nc\nd"));
    std::vector<std::pair<int, std::string>> seen;
    ASSERT_TRUE(history_.ForEach([&](int Number, const THistoryEntry& Entry) {
        seen.emplace_back(Number, Entry.Line);
        // False at number 3 ends the walk after c has been noted, so d is not visited. Stopping
        // early still counts as success.
        return Number < 3;
    }));
    EXPECT_THAT(seen, ElementsAre(std::pair<int, std::string>{1, "a"},
                                  std::pair<int, std::string>{2, "b"},
                                  std::pair<int, std::string>{3, "c"}));
}

TEST_F(ConfigHistoryFile, LastWriteIsTheLastAnsweredWriteOfThePort) {
    const TWrittenFlags a{0x81, 0x40, 0, 0}, b{0x83, 0x40, 0, 0}, c{0x87, 0x40, 0, 0};
    std::optional<THistoryEntry> last;
    // A missing file is not an error: the call succeeds and leaves last empty.
    ASSERT_TRUE(history_.LastWrite(Port, last));
    EXPECT_FALSE(last); // no file
    ASSERT_TRUE(history_.RecordWrite(Port, a, b, TWriteOutcome::Ok));
    // From here each record must be passed over for its own reason: another port, no reply,
    // unchanged flags, and a read. That leaves the first write, a to b.
    ASSERT_TRUE(history_.RecordWrite("COM1 /dev/ttyS0", b, c, TWriteOutcome::Ok));
    ASSERT_TRUE(history_.RecordWrite(Port, b, c, TWriteOutcome::NoReply));
    ASSERT_TRUE(history_.RecordWrite(Port, b, b, TWriteOutcome::Unchanged));
    ASSERT_TRUE(history_.RecordRead(Port, {0x83, 0x40, 0, 0, 0}));
    ASSERT_TRUE(history_.LastWrite(Port, last));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Before, a);
    EXPECT_EQ(last->Written, b);
}

TEST_F(ConfigHistoryFile, AWriteThatCarriesTheFlagsItWasBuiltOnIsRecordedAsUnchanged) {
    TGemSession session;
    TBusMessage answer = TGemSession::ReadRequest();
    // Turns the read request into its positive answer. The flags start at Data[3], after the
    // service byte and the two bytes C9 FE, so the next lines set the first two flag bytes.
    gem::SetService(answer, gem::PositiveAnswer(gem::ReadConfigService), gem::ReadConfigAnswerLen);
    answer.Data[3] = 0x81;
    answer.Data[4] = 0x40;
    ASSERT_TRUE(session.AcceptRead(lrOk, answer));
    // Row n is bit n % 8 of flag byte n / 8, so row 33 is bit 1 of the fifth byte, while a write
    // carries four bytes, rows 0 to 31.
    ASSERT_TRUE(session.BuildWrite(33, csUnchecked)); // row 33: a bit the write does not carry
    const TBusMessage write = session.GemConfig;
    // Goes in as Ok, so the Unchanged expected below can only have been set by the call.
    TWriteOutcome outcome = TWriteOutcome::Ok;
    ASSERT_TRUE(
        history_.RecordWriteAndReadBack(Port, session.LastReadFlags(), write, session, outcome));
    EXPECT_EQ(outcome, TWriteOutcome::Unchanged);
    // The read back gets its own line after the write because the file holds no earlier read to
    // equal it.
    EXPECT_THAT(Lines(),
                ElementsAre(::testing::EndsWith("81 40 00 00 -> 81 40 00 00\tunchanged"),
                            ::testing::EndsWith("\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00")));
}

// A named pipe, a folder, a socket, a device or a dangling link where the
// history goes: recording and reading fail at once with a reason; nothing
// waits and nothing is created.
TEST_F(ConfigHistoryFile, ASpecialFileAtTheHistoryFailsAtOnce) {
    for (const SpecialFile& kind : SpecialFiles()) {
        // Each kind gets its own path and its own history object, so one that is left in place
        // does not affect the next.
        const std::string path = dir_.filePath(QString::fromStdString(kind.name)).toStdString();
        ASSERT_TRUE(MakeSpecialFile(kind, path)) << kind.name;
        TConfigHistory history(path);
        std::string why;
        EXPECT_FALSE(history.RecordRead(Port, {0x81, 0x40, 0, 0, 0}, &why)) << kind.name;
        EXPECT_THAT(why, Not(IsEmpty())) << kind.name;
        why.clear();
        EXPECT_FALSE(history.RecordWrite(Port, {}, {}, TWriteOutcome::Ok, &why)) << kind.name;
        EXPECT_THAT(why, Not(IsEmpty())) << kind.name;
        std::vector<THistoryEntry> entries;
        EXPECT_FALSE(history.Load(entries, &why)) << kind.name;
        // Checks that the failed calls did not replace the special file with a regular one.
        EXPECT_TRUE(IsStillSpecial(kind, path)) << kind.name;
    }
}

} // namespace
