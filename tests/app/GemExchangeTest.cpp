// The exchange service that the window and dorvikctl share: how a write's
// answer counts, after which link results it is read back, and what the
// history holds before the request goes out and after the write.
#include "app/GemExchange.h"
#include "buslink/GemProtocol.h"
#include "buslink/Request.h"

#include <QDir>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

const std::string Port = "COM2 /dev/ttyUSB0";

TBusMessage ReadAnswer(const TReadFlags& Flags) {
    TBusMessage answer = TGemSession::ReadRequest();
    gem::SetService(answer, gem::PositiveAnswer(gem::ReadConfigService), gem::ReadConfigAnswerLen);
    std::copy(Flags.begin(), Flags.end(), answer.Data + FirstFlagByte);
    return answer;
}

class GemExchange : public ::testing::Test {
protected:
    // The history lies beside the executable, in a folder of this test's own.
    QTemporaryDir dir_;
    std::vector<std::string> failures_;
    TGemExchange exchange_{[] { return Port; },
                           [this](const std::string& FileName, const std::string& Why) {
                               failures_.push_back(FileName + ": " + Why);
                           },
                           dir_.filePath("dorvik").toStdString()};

    std::vector<std::string> HistoryLines() const {
        std::ifstream in(dir_.filePath("gem-history.log").toStdString());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        return lines;
    }
    void Read(const TReadFlags& Flags) { ASSERT_TRUE(exchange_.TakeRead(lrOk, ReadAnswer(Flags))); }
};

// The link's result of a write and what came back: whether the module
// answered the write, how that counts before any read-back, and whether the
// flags are read back. Only a converter that went away leaves nothing to read
// through; a lost echo is read back like a lost answer, since only the module
// tells whether the write landed.
TEST_F(GemExchange, AWriteIsReadBackAfterEveryResultButADeviceGone) {
    struct Case {
        const char* what;
        int res;
        bool writeAnswer;
        bool answered;
        TWriteOutcome outcome;
        bool readBack;
    };
    const Case cases[] = {
        {"answered", lrOk, true, true, TWriteOutcome::Ok, true},
        {"another service answered", lrOk, false, false, TWriteOutcome::WrongAnswer, true},
        {"no answer", lrNoReply, false, false, TWriteOutcome::NoReply, true},
        {"no echo", lrNoEcho, false, false, TWriteOutcome::NoEcho, true},
        {"device gone before sending", lrDisconnected, false, false, TWriteOutcome::NotSent,
         false},
        {"device gone after sending", lrDisconnectedAfterSend, false, false,
         TWriteOutcome::Disconnected, false},
    };
    for (const Case& c : cases) {
        Read({0x81, 0x40, 0, 0, 0});
        TGemWrite write(exchange_, 3, csUnchecked);
        ASSERT_TRUE(write.Built()) << c.what;
        if (c.writeAnswer)
            gem::SetService(write.Request(), gem::PositiveAnswer(gem::WriteConfigService),
                            gem::WriteConfigAnswerLen);
        else
            write.Request() = ReadAnswer({0x81, 0x40, 0, 0, 0});
        EXPECT_EQ(write.Answered(c.res), c.answered) << c.what;
        EXPECT_EQ(write.AnswerOutcome(), c.outcome) << c.what;
        EXPECT_EQ(write.ReadBackWanted(), c.readBack) << c.what;
        // A write that was not answered leaves no flags to build the next on.
        EXPECT_EQ(exchange_.Session().ConfigRead(), c.answered) << c.what;
        write.Complete();
    }
}

// The converter was gone before the request went to the port: the module
// cannot have it, and the history says so rather than a lost echo.
TEST_F(GemExchange, AWriteNotSentIsRecordedAsNotSent) {
    Read({0x81, 0x40, 0, 0, 0});
    TGemWrite write(exchange_, 1, csUnchecked);
    ASSERT_TRUE(write.Built());
    EXPECT_FALSE(write.Answered(lrDisconnected));
    EXPECT_FALSE(write.ReadBackWanted());
    EXPECT_EQ(write.Complete(), TWriteOutcome::NotSent);
    EXPECT_THAT(HistoryLines(), ElementsAre(HasSubstr("\tread\t"),
                                            EndsWith("81 40 00 00 -> 83 40 00 00\t" +
                                                     ThisHistoryRun() + "\tnot sent")));
    EXPECT_EQ(WriteOutcomeRow(TWriteOutcome::NotSent).Landed, TLanded::No);
}

// The flags are unknown from the first failure (or a converter gone after a
// read) until a read succeeds; nothing is unknown before anything was read
// or tried, and a converter gone then makes nothing unknown.
TEST_F(GemExchange, TheFlagsAreUnknownFromAFailureOrADisconnectUntilTheNextRead) {
    TGemSession& session = exchange_.Session();
    EXPECT_FALSE(session.FlagsUnknown());
    session.ConverterGone();
    EXPECT_FALSE(session.FlagsUnknown());

    EXPECT_FALSE(exchange_.TakeRead(lrNoReply, TGemSession::ReadRequest()));
    EXPECT_TRUE(session.FlagsUnknown());
    Read({0x81, 0x40, 0, 0, 0});
    EXPECT_FALSE(session.FlagsUnknown());

    {
        TGemWrite write(exchange_, 1, csUnchecked); // answered, but its read-back fails
        gem::SetService(write.Request(), gem::PositiveAnswer(gem::WriteConfigService),
                        gem::WriteConfigAnswerLen);
        EXPECT_TRUE(write.Answered(lrOk));
        EXPECT_FALSE(session.FlagsUnknown());
        EXPECT_FALSE(exchange_.TakeRead(lrNoReply, TGemSession::ReadRequest()));
        EXPECT_TRUE(session.FlagsUnknown());
        write.Complete();
    }
    Read({0x83, 0x40, 0, 0, 0});
    session.ConverterGone();
    EXPECT_TRUE(session.FlagsUnknown());
    EXPECT_FALSE(session.ConfigRead());
}

TEST_F(GemExchange, AWriteWithoutAReadBuildsAndRecordsNothing) {
    TGemWrite write(exchange_, TWrittenFlags{0x89, 0x40, 0, 0});
    EXPECT_FALSE(write.Built());
    EXPECT_TRUE(HistoryLines().empty());
}

// The read it is built on and the write itself as pending are on file before
// the request goes out; the outcome is written into that line after the
// read-back, and the read-back's line follows it.
TEST_F(GemExchange, AWriteIsOnFileBeforeItGoesOutAndCompletedAfterItsReadBack) {
    Read({0x81, 0x40, 0, 0, 0});
    TGemWrite write(exchange_, TWrittenFlags{0x89, 0x40, 0, 0});
    ASSERT_TRUE(write.Built());
    EXPECT_THAT(HistoryLines(), ElementsAre(HasSubstr("\tread\t" + Port + "\t81 40 00 00 00"),
                                            EndsWith("81 40 00 00 -> 89 40 00 00\t" +
                                                     ThisHistoryRun() + "\tpending")));
    // The module's answer is lost; the read-back shows the write landed.
    write.Request() = TGemSession::ReadRequest();
    EXPECT_FALSE(write.Answered(lrNoReply));
    ASSERT_TRUE(write.ReadBackWanted());
    Read({0x89, 0x40, 0, 0, 0});
    EXPECT_EQ(write.Complete(), TWriteOutcome::OkAnswerLost);
    EXPECT_THAT(HistoryLines(),
                ElementsAre(HasSubstr("\tread\t" + Port + "\t81 40 00 00 00"),
                            EndsWith("81 40 00 00 -> 89 40 00 00\t" + ThisHistoryRun() +
                                     "\tok (answer lost)"),
                            HasSubstr("\tread\t" + Port + "\t89 40 00 00 00")));
}

// A history that cannot be written is told the first time only; the
// exchanges go on.
TEST_F(GemExchange, AHistoryThatCannotBeWrittenIsToldOnce) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("gem-history.log"));
    Read({0x81, 0x40, 0, 0, 0});
    exchange_.RecordRead();
    TGemWrite write(exchange_, TWrittenFlags{0x89, 0x40, 0, 0});
    EXPECT_TRUE(write.Built());
    gem::SetService(write.Request(), gem::PositiveAnswer(gem::WriteConfigService),
                    gem::WriteConfigAnswerLen);
    EXPECT_TRUE(write.Answered(lrOk));
    write.Complete();
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_THAT(failures_[0], HasSubstr("gem-history.log: "));
}

} // namespace

// A tool asked to end before its write went out (the signal came while an
// outer step held it) builds, records and sends no write, whichever way the
// write is given; the tool ends by the signal once the outer hold ends.
using GemExchangeDeathTest = GemExchange;
TEST_F(GemExchangeDeathTest, AWriteAfterTheEndWasAskedIsNeitherBuiltNorRecorded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto endedFirst = [this](bool row) {
        Read({0x81, 0x40, 0, 0, 0});
        {
            const platform::THeldSignals outer;
            ::raise(SIGTERM);
            const bool built = row ? TGemWrite(exchange_, 1, csUnchecked).Built()
                                   : TGemWrite(exchange_, TWrittenFlags{0x83, 0x40, 0, 0}).Built();
            std::fprintf(stderr, "built %d, %zu history lines\n", built, HistoryLines().size());
        }
        std::fprintf(stderr, "not ended\n");
    };
    EXPECT_EXIT(endedFirst(true), ::testing::KilledBySignal(SIGTERM), "built 0, 0 history lines");
    EXPECT_EXIT(endedFirst(false), ::testing::KilledBySignal(SIGTERM), "built 0, 0 history lines");
}
