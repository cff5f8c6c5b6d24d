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

#include <csignal>
#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;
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

const std::string TestRun = "run 0123456789ab";

TEST(ConfigHistoryFormat, ReadAndWriteLinesAreTabSeparatedAndReadBack) {
    const TReadFlags flags{0x81, 0x40, 0x00, 0x00, 0x0F};
    const std::string read = ReadLine("2026-12-16T10:15:02+01:00", Port, flags, TestRun);
    EXPECT_EQ(read, "2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 0F\t"
                    "run 0123456789ab\n");
    const THistoryEntry entry = ParseHistoryLine(read.substr(0, read.size() - 1));
    EXPECT_EQ(entry.Kind, THistoryEntry::TKind::Read);
    EXPECT_EQ(entry.Flags, flags);
    EXPECT_EQ(entry.Port, Port);
    EXPECT_EQ(entry.Run, TestRun);

    for (const TWriteOutcomeRow& row : WriteOutcomes) {
        const std::string line = WriteLine("2026-12-16T10:15:09+01:00", Port, {0x81, 0x40, 0, 0},
                                           {0x89, 0x40, 0, 0}, TestRun, row.Outcome);
        EXPECT_EQ(line, std::string("2026-12-16T10:15:09+01:00\twrite\tCOM2 /dev/ttyUSB0\t"
                                    "81 40 00 00 -> 89 40 00 00\trun 0123456789ab\t") +
                            std::string(row.Text) + "\n");
        const THistoryEntry w = ParseHistoryLine(line.substr(0, line.size() - 1));
        EXPECT_EQ(w.Kind, THistoryEntry::TKind::Write) << row.Text;
        EXPECT_EQ(w.Written, (TWrittenFlags{0x89, 0x40, 0, 0}));
        EXPECT_EQ(w.Outcome, row.Text);
        EXPECT_EQ(w.OutcomeOf(), row.Outcome);
        EXPECT_EQ(w.Run, TestRun);
    }
    EXPECT_EQ(ParseHistoryLine("not a history line").Kind, THistoryEntry::TKind::Unknown);
    EXPECT_EQ(ParseHistoryLine("t\tread\tCOM2 x\t81 40 00 00").Kind,
              THistoryEntry::TKind::Unknown); // four bytes are no read
    EXPECT_EQ(ParseHistoryLine("t\tread\tCOM2 x\t81 40 00 00 00\tnot a run").Kind,
              THistoryEntry::TKind::Unknown);
}

// Files of earlier versions have no run field; their lines still count, as
// lines of a run of their own each.
TEST(ConfigHistoryFormat, LinesWithoutARunAreReadAsBefore) {
    const THistoryEntry read = ParseHistoryLine("t\tread\tCOM2 x\t81 40 00 00 00");
    EXPECT_EQ(read.Kind, THistoryEntry::TKind::Read);
    EXPECT_EQ(read.Run, "");
    const THistoryEntry write = ParseHistoryLine("t\twrite\tCOM2 x\t81 40 00 00 -> 89 40 00 00\tok");
    EXPECT_EQ(write.Kind, THistoryEntry::TKind::Write);
    EXPECT_EQ(write.OutcomeOf(), TWriteOutcome::Ok);
    EXPECT_EQ(write.Landed(), TLanded::Yes);
}

// Files written by earlier versions hold these words; each keeps its meaning
// (whether undo takes the write as landed, or reads the module to decide).
TEST(ConfigHistoryFormat, TheOutcomeWordsOfEarlierFilesKeepTheirMeaning) {
    const std::pair<const char*, TLanded> earlier[] = {
        {"pending", TLanded::Unknown},      {"ok", TLanded::Yes},
        {"ok (answer lost)", TLanded::Yes}, {"unchanged", TLanded::No},
        {"no reply", TLanded::No},          {"no echo", TLanded::Unknown},
        {"wrong answer", TLanded::No},      {"mismatch", TLanded::Unknown},
        {"not read back", TLanded::Unknown}, {"disconnected", TLanded::Unknown},
    };
    for (const auto& [word, landed] : earlier) {
        const THistoryEntry entry = ParseHistoryLine(
            std::string("t\twrite\tCOM2 x\t81 40 00 00 -> 89 40 00 00\trun 1\t") + word);
        EXPECT_EQ(entry.Kind, THistoryEntry::TKind::Write) << word;
        EXPECT_EQ(WriteOutcomeText(entry.OutcomeOf()), word);
        EXPECT_EQ(entry.Landed(), landed) << word;
    }
    // Added since: a write the converter was gone before did not land.
    EXPECT_EQ(ParseHistoryLine("t\twrite\tCOM2 x\t81 40 00 00 -> 89 40 00 00\trun 1\tnot sent")
                  .Landed(),
              TLanded::No);
    // Room left for an outcome in place is as wide as before.
    EXPECT_EQ(WriteOutcomeWidth(), std::string("ok (answer lost)").size());
}

TEST(ConfigHistoryFormat, APendingWriteShowsAsInterruptedAndAnUnknownWordCountsAsPending) {
    const THistoryEntry pending =
        ParseHistoryLine("t\twrite\tCOM2 x\t81 40 00 00 -> 89 40 00 00\trun 1\tpending         ");
    EXPECT_EQ(pending.Outcome, "pending");
    EXPECT_EQ(pending.Landed(), TLanded::Unknown);
    EXPECT_EQ(pending.Shown(), "t\twrite\tCOM2 x\t81 40 00 00 -> 89 40 00 00\trun 1\t"
                               "interrupted: may have landed");
    const THistoryEntry future =
        ParseHistoryLine("t\twrite\tCOM2 x\t81 40 00 00 -> 89 40 00 00\trun 1\tsome new word");
    EXPECT_EQ(future.Landed(), TLanded::Unknown);
    EXPECT_EQ(future.Shown(), future.Line);
}

class ConfigHistoryFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        history_.SetClock([] { return At(10, 15, 2, 3600); });
        history_.SetRun("run a");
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
    // Another run (another window or dorvikctl) on the same file.
    TConfigHistory OtherRun(const std::string& run) const {
        TConfigHistory other(path_);
        other.SetClock([] { return At(10, 15, 2, 3600); });
        other.SetRun(run);
        return other;
    }
    QTemporaryDir dir_;
    std::string path_ = dir_.filePath("gem-history.log").toStdString();
    TConfigHistory history_{path_};
};

TEST_F(ConfigHistoryFile, EveryRunsFirstReadIsRecordedAndARunRepeatsNoReadOfItsOwnLastLine) {
    const TReadFlags a{0x81, 0x40, 0, 0, 0};
    const TReadFlags b{0x83, 0x40, 0, 0, 0};
    TConfigHistory other = OtherRun("run b");
    EXPECT_TRUE(history_.RecordRead(Port, a));
    EXPECT_TRUE(history_.RecordRead(Port, a)); // this run's own last line: not repeated
    EXPECT_TRUE(other.RecordRead(Port, a));    // another run's first read: recorded
    EXPECT_TRUE(history_.RecordRead(Port, a)); // no longer the file's last line: recorded
    EXPECT_TRUE(history_.RecordRead("COM1 /dev/ttyS0", a)); // another port
    EXPECT_TRUE(history_.RecordRead("COM1 /dev/ttyS0", b));
    EXPECT_THAT(Lines(),
                ElementsAre("2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00\trun a",
                            "2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00\trun b",
                            "2026-12-16T10:15:02+01:00\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00\trun a",
                            "2026-12-16T10:15:02+01:00\tread\tCOM1 /dev/ttyS0\t81 40 00 00 00\trun a",
                            "2026-12-16T10:15:02+01:00\tread\tCOM1 /dev/ttyS0\t83 40 00 00 00\trun a"));
}

TEST_F(ConfigHistoryFile, LinesOfAnotherWriterAreKeptAndANewLineStartsOnALineOfItsOwn) {
    // Another program appended a read, without a final line end.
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
    ASSERT_EQ(Lines().size(), 4u);
    EXPECT_THAT(Lines()[3], ::testing::EndsWith("\tread\tCOM2 /dev/ttyUSB0\t01 00 00 00 00\trun a"));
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

TEST_F(ConfigHistoryFile, AWriteThatCarriesTheFlagsItWasBuiltOnIsRecordedAsUnchanged) {
    TGemSession session;
    TBusMessage answer = TGemSession::ReadRequest();
    gem::SetService(answer, gem::PositiveAnswer(gem::ReadConfigService), gem::ReadConfigAnswerLen);
    answer.Data[3] = 0x81;
    answer.Data[4] = 0x40;
    ASSERT_TRUE(session.AcceptRead(lrOk, answer));
    ASSERT_TRUE(session.BuildWrite(33, csUnchecked)); // row 33: a bit the write does not carry
    const TBusMessage write = session.GemConfig;
    TWriteOutcome outcome = TWriteOutcome::Ok;
    ASSERT_TRUE(
        history_.RecordWriteAndReadBack(Port, session.LastReadFlags(), write, session, outcome));
    EXPECT_EQ(outcome, TWriteOutcome::Unchanged);
    EXPECT_THAT(Lines(),
                ElementsAre(::testing::EndsWith("81 40 00 00 -> 81 40 00 00\trun a\tunchanged"),
                            ::testing::EndsWith("\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00\trun a")));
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

// A session that read Flags (or whose last read failed, with none).
TGemSession SessionHolding(std::optional<TReadFlags> Flags) {
    TGemSession session;
    if (Flags) {
        TBusMessage answer = TGemSession::ReadRequest();
        gem::SetService(answer, gem::PositiveAnswer(gem::ReadConfigService),
                        gem::ReadConfigAnswerLen);
        std::copy(Flags->begin(), Flags->end(), answer.Data + FirstFlagByte);
        EXPECT_TRUE(session.AcceptRead(lrOk, answer));
    }
    return session;
}

TBusMessage WriteOf(const TReadFlags& Read, const TWrittenFlags& Flags) {
    TGemSession session = SessionHolding(Read);
    EXPECT_TRUE(session.BuildWrite(Flags));
    return session.GemConfig;
}

// The write's line is on file, pending, before the request goes out; its
// outcome is written over the pending word in place, as the answer and the
// read-back found it.
TEST_F(ConfigHistoryFile, AWriteIsOnFileAheadAndItsOutcomeIsCompletedInPlaceAsItIs) {
    const TReadFlags before{0x81, 0x40, 0, 0, 0};
    const TReadFlags after{0x89, 0x40, 0, 0, 0};
    const TReadFlags other{0x01, 0x00, 0, 0, 0};
    struct Case {
        const char* name;
        TWriteOutcome answer;
        std::optional<TReadFlags> readBack;
        const char* recorded;
    };
    for (const Case& c : {
             Case{"answered and held", TWriteOutcome::Ok, after, "ok"},
             Case{"answered, read-back failed", TWriteOutcome::Ok, std::nullopt, "ok"},
             Case{"answered, not held", TWriteOutcome::Ok, before, "mismatch"},
             Case{"answer lost, held", TWriteOutcome::NoReply, after, "ok (answer lost)"},
             Case{"answer lost, not landed", TWriteOutcome::NoReply, before, "no reply"},
             Case{"answer lost, read-back failed", TWriteOutcome::NoReply, std::nullopt,
                  "not read back"},
             Case{"answer lost, holds neither", TWriteOutcome::NoReply, other, "mismatch"},
             Case{"wrong answer, held", TWriteOutcome::WrongAnswer, after, "ok (answer lost)"},
             Case{"wrong answer, not landed", TWriteOutcome::WrongAnswer, before, "wrong answer"},
             Case{"never echoed", TWriteOutcome::NoEcho, std::nullopt, "no echo"},
             Case{"converter gone after it went out", TWriteOutcome::Disconnected, std::nullopt,
                  "disconnected"},
             Case{"converter gone before it went out", TWriteOutcome::NotSent, std::nullopt,
                  "not sent"},
         }) {
        ASSERT_TRUE(platform::WriteWholeFile(path_, ""));
        TConfigHistory history = OtherRun("run " + std::string(c.name));
        const TBusMessage write = WriteOf(before, {0x89, 0x40, 0, 0});
        ASSERT_TRUE(history.RecordWriteAhead(Port, before, write)) << c.name;
        ASSERT_THAT(Lines(), SizeIs(2)) << c.name;
        EXPECT_THAT(Lines()[0], ::testing::EndsWith("\tread\tCOM2 /dev/ttyUSB0\t81 40 00 00 00\trun " + std::string(c.name)));
        EXPECT_THAT(Lines()[1], ::testing::EndsWith("81 40 00 00 -> 89 40 00 00\trun " + std::string(c.name) + "\tpending         ")) << c.name;
        TWriteOutcome outcome = c.answer;
        ASSERT_TRUE(history.RecordWriteAndReadBack(Port, before, write, SessionHolding(c.readBack),
                                                   outcome))
            << c.name;
        EXPECT_EQ(WriteOutcomeText(outcome), c.recorded) << c.name;
        std::vector<THistoryEntry> entries;
        ASSERT_TRUE(history.Load(entries));
        // A read-back of the flags this run read last adds no line.
        const bool readBackLine = c.readBack && *c.readBack != before;
        ASSERT_EQ(entries.size(), readBackLine ? 3u : 2u) << c.name;
        EXPECT_EQ(entries[1].Kind, THistoryEntry::TKind::Write) << c.name;
        EXPECT_EQ(entries[1].Outcome, c.recorded) << c.name;
        if (readBackLine) {
            EXPECT_EQ(entries[2].Flags, *c.readBack) << c.name;
        }
    }
}

// Lines of other runs appended between the write ahead and its outcome stay
// as they are; the outcome goes into the write's own line.
TEST_F(ConfigHistoryFile, TheOutcomeGoesIntoItsOwnLineWhateverWasAppendedMeanwhile) {
    const TReadFlags before{0x81, 0x40, 0, 0, 0};
    const TBusMessage write = WriteOf(before, {0x89, 0x40, 0, 0});
    ASSERT_TRUE(history_.RecordWriteAhead(Port, before, write));
    TConfigHistory other = OtherRun("run b");
    ASSERT_TRUE(other.RecordRead("COM1 /dev/ttyS0", before));
    TWriteOutcome outcome = TWriteOutcome::Ok;
    ASSERT_TRUE(history_.RecordWriteAndReadBack(Port, before, write,
                                                SessionHolding(TReadFlags{0x89, 0x40, 0, 0, 0}),
                                                outcome));
    EXPECT_THAT(Lines(), ElementsAre(::testing::EndsWith("81 40 00 00 00\trun a"),
                                     ::testing::EndsWith("89 40 00 00\trun a\tok              "),
                                     ::testing::EndsWith("COM1 /dev/ttyS0\t81 40 00 00 00\trun b"),
                                     ::testing::EndsWith("89 40 00 00 00\trun a")));
}

// A write whose tool was ended stays pending: history shows it interrupted,
// and undo takes it as a write that may have landed.
TEST_F(ConfigHistoryFile, AWriteLeftPendingIsTheWriteUndoLooksAt) {
    const TReadFlags before{0x81, 0x40, 0, 0, 0};
    ASSERT_TRUE(history_.RecordWriteAhead(Port, before, WriteOf(before, {0x85, 0x40, 0, 0})));
    TUndoFinding found;
    ASSERT_TRUE(history_.FindUndo(Port, found));
    EXPECT_EQ(found.WriteNumber, 2);
    EXPECT_EQ(found.Write.Landed(), TLanded::Unknown);
    EXPECT_THAT(found.Write.Shown(), ::testing::EndsWith("\tinterrupted: may have landed"));
    EXPECT_EQ(found.BeforeNumber, 1);
    EXPECT_EQ(found.LaterNumber, 0);
}

// A write whose request never came back from the bus may have reached the
// module all the same (the echo lost on the way back): nothing was read back,
// so undo looks at it and lets the module tell.
TEST_F(ConfigHistoryFile, AWriteWithoutEchoMayHaveLandedAndIsTheWriteUndoLooksAt) {
    const TReadFlags before{0x81, 0x40, 0, 0, 0};
    const TBusMessage write = WriteOf(before, {0x85, 0x40, 0, 0});
    ASSERT_TRUE(history_.RecordWriteAhead(Port, before, write));
    TWriteOutcome outcome = TWriteOutcome::NoEcho;
    ASSERT_TRUE(history_.RecordWriteAndReadBack(Port, before, write, TGemSession{}, outcome));
    EXPECT_EQ(outcome, TWriteOutcome::NoEcho);
    TUndoFinding found;
    ASSERT_TRUE(history_.FindUndo(Port, found));
    EXPECT_EQ(found.WriteNumber, 2);
    EXPECT_EQ(found.Write.Outcome, "no echo");
    EXPECT_EQ(found.Write.Landed(), TLanded::Unknown);
}

// Undo reverts the last write of a port only when no other run has read or
// written the port since: the module may be another car's by then.
TEST_F(ConfigHistoryFile, UndoFindsTheLastWriteOfThePortAndTheFirstEntryOfAnotherRunAfterIt) {
    const TReadFlags a{0x81, 0x40, 0, 0, 0}, b{0x89, 0x40, 0, 0, 0};
    TConfigHistory setRun = OtherRun("run set");
    const auto set = [&](TConfigHistory& history, TWriteOutcome answer, const TReadFlags& from,
                         const TReadFlags& to, const TReadFlags& readBack) {
        const TBusMessage write = WriteOf(from, WrittenPart(to));
        ASSERT_TRUE(history.RecordWriteAhead(Port, from, write));
        TWriteOutcome outcome = answer;
        ASSERT_TRUE(
            history.RecordWriteAndReadBack(Port, from, write, SessionHolding(readBack), outcome));
    };
    TUndoFinding found;
    ASSERT_TRUE(history_.FindUndo(Port, found));
    EXPECT_EQ(found.WriteNumber, 0); // no file
    set(setRun, TWriteOutcome::Ok, a, b, b); // entries 1 read, 2 write, 3 read-back
    ASSERT_TRUE(history_.FindUndo(Port, found));
    EXPECT_EQ(found.WriteNumber, 2);
    EXPECT_EQ(found.BeforeNumber, 1);
    EXPECT_EQ(found.LaterNumber, 0); // set, then undo: nothing in between

    TConfigHistory otherPort = OtherRun("run other port");
    ASSERT_TRUE(otherPort.RecordRead("COM1 /dev/ttyS0", b)); // 4: another port does not count
    ASSERT_TRUE(history_.FindUndo(Port, found));
    EXPECT_EQ(found.LaterNumber, 0);

    TConfigHistory carB = OtherRun("run car b"); // the converter moved; a read of the same flags
    ASSERT_TRUE(carB.RecordRead(Port, b));       // 5
    ASSERT_TRUE(history_.FindUndo(Port, found));
    EXPECT_EQ(found.WriteNumber, 2);
    EXPECT_EQ(found.LaterNumber, 5);
    EXPECT_EQ(found.Later.Run, "run car b");
    EXPECT_EQ(found.BeforeNumber, 1);

    // A write that did not land is no write to undo, but another run's counts as being there.
    set(carB, TWriteOutcome::NoReply, b, a, b); // 6 write, (read-back equal: not repeated)
    ASSERT_TRUE(history_.FindUndo(Port, found));
    EXPECT_EQ(found.WriteNumber, 2);
    EXPECT_EQ(found.LaterNumber, 5);

    // Lines of earlier versions name no run: each counts as another run's.
    ASSERT_TRUE(platform::WriteWholeFile(
        path_, "t\tread\t" + Port + "\t81 40 00 00 00\n" + "t\twrite\t" + Port +
                   "\t81 40 00 00 -> 89 40 00 00\tok\n" + "t\tread\t" + Port +
                   "\t89 40 00 00 00\n"));
    ASSERT_TRUE(history_.FindUndo(Port, found));
    EXPECT_EQ(found.WriteNumber, 2);
    EXPECT_EQ(found.LaterNumber, 3);
}

#ifndef _WIN32
// A full disk: a line that cannot be written whole is cut back to where the
// file ended, so no half line stays for good, and the failure is reported.
TEST_F(ConfigHistoryFile, ALineThatDoesNotFitIsCutBackAndReported) {
    ASSERT_TRUE(history_.RecordRead(Port, {0x81, 0x40, 0, 0, 0}));
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path_, bytes));
    // The file may grow by ten bytes only: the next line is written in part.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = bytes.size() + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string why;
    const bool written = history_.RecordWrite(Port, {0x81, 0x40, 0, 0}, {0x89, 0x40, 0, 0},
                                              TWriteOutcome::Ok, &why);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_THAT(why, HasSubstr("cannot write"));
    std::string now;
    ASSERT_TRUE(platform::ReadWholeFile(path_, now));
    EXPECT_EQ(now, bytes);
    // Once there is room again, the next line is whole and on a line of its own.
    EXPECT_TRUE(history_.RecordWrite(Port, {0x81, 0x40, 0, 0}, {0x89, 0x40, 0, 0},
                                     TWriteOutcome::Ok));
    EXPECT_THAT(Lines(), ElementsAre(::testing::EndsWith("\trun a"),
                                     ::testing::EndsWith("\trun a\tok")));
}
#endif

} // namespace
