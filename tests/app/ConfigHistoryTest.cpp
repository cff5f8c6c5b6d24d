// The history file: its line format, which reads it appends, and a file that
// cannot be written.
#include "app/ConfigHistory.h"
#include "platform/os/WholeFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string Port = "COM2 /dev/ttyUSB0";

QDateTime At(int hour, int minute, int second, int offsetSeconds) {
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute, second), Qt::OffsetFromUTC,
                     offsetSeconds);
}

TEST(ConfigHistoryFormat, TimesCarryTheirOffsetInDigits) {
    EXPECT_EQ(HistoryTime(At(10, 15, 2, 3600)), "2026-12-16T10:15:02+01:00");
    EXPECT_EQ(HistoryTime(At(10, 15, 2, 0)), "2026-12-16T10:15:02+00:00");
    EXPECT_EQ(HistoryTime(At(23, 59, 59, -(3 * 3600 + 30 * 60))), "2026-12-16T23:59:59-03:30");
}

struct WriteCase {
    TWriteOutcome outcome;
    const char* text;
};

TEST(ConfigHistoryFormat, ReadAndWriteLinesAreTabSeparatedAndReadBack) {
    const TReadFlags flags{0x81, 0x40, 0x00, 0x00, 0x0F};
    const std::string read = ReadLine("2026-12-16T10:15:02+01:00", Port, flags);
    EXPECT_EQ(read, "2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 0F\n");
    const THistoryEntry entry = ParseHistoryLine(read.substr(0, read.size() - 1));
    EXPECT_EQ(entry.Kind, THistoryEntry::TKind::Read);
    EXPECT_EQ(entry.Flags, flags);
    EXPECT_EQ(entry.Port, Port);

    for (const WriteCase& c :
         {WriteCase{TWriteOutcome::Ok, "ok"}, WriteCase{TWriteOutcome::NoReply, "no reply"},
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
        history_.SetClock([] { return At(10, 15, 2, 3600); });
    }
    std::vector<std::string> Lines() const {
        std::string bytes;
        if (!platform::ReadWholeFile(path_, bytes))
            return {};
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find('\n', start);
            lines.push_back(bytes.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return lines;
    }
    QTemporaryDir dir_;
    std::string path_ = dir_.filePath("gem-history.log").toStdString();
    TConfigHistory history_{path_};
};

TEST_F(ConfigHistoryFile, AReadIsAppendedOnlyWhenItDiffersFromTheLastReadLine) {
    const TReadFlags a{0x81, 0x40, 0, 0, 0};
    const TReadFlags b{0x83, 0x40, 0, 0, 0};
    EXPECT_TRUE(history_.RecordRead(Port, a));
    EXPECT_TRUE(history_.RecordRead(Port, a)); // equal: not repeated
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(history_.RecordRead(Port, b));
    EXPECT_TRUE(
        history_.RecordWrite(Port, {0x83, 0x40, 0, 0}, {0x87, 0x40, 0, 0}, TWriteOutcome::NoReply));
    // A write line between them does not count: b is still the last read.
    EXPECT_TRUE(history_.RecordRead(Port, b));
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
    EXPECT_TRUE(history_.RecordRead(Port, {0x01, 0, 0, 0, 0}));
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(ConfigHistoryFile, AFileThatCannotBeWrittenIsReportedWithItsReason) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("gem-history.log")); // a folder where the file goes
    std::string why;
    EXPECT_FALSE(history_.RecordRead(Port, {0x81, 0x40, 0, 0, 0}, &why));
    EXPECT_THAT(why, Not(IsEmpty()));
    why.clear();
    EXPECT_FALSE(history_.RecordWrite(Port, {}, {}, TWriteOutcome::Ok, &why));
    EXPECT_THAT(why, Not(IsEmpty()));
}

} // namespace
