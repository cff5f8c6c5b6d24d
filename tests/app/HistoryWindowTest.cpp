// The window's history: what a start and a double-click append to
// gem-history.log, the outcome of each write, and a history that cannot be
// written (one box a run, the exchanges go on unchanged).
#include "AppHarness.h"

#include "platform/os/WholeFile.h"
#include "tests/common/SpecialFiles.h"

#include <QFile>

#include <QDir>
#include <QTest>

#include <regex>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;

class WindowHistory : public AppHarness {
protected:
    std::string HistoryPath() const { return home_.filePath("gem-history.log").toStdString(); }

    // A line without its run field and the room left after a write's outcome.
    static std::string WithoutRun(const std::string& line) {
        static const std::regex run("\trun [0-9a-f]{12}");
        std::string out = std::regex_replace(line, run, "");
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    }

    // The lines without their time stamps and runs: "read\tCOM2 <pty>\t81 40 00 00 00".
    std::vector<std::string> History() const {
        std::string bytes;
        if (!platform::ReadWholeFile(HistoryPath(), bytes))
            return {};
        std::vector<std::string> lines;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find('\n', start);
            const std::string line = bytes.substr(start, end - start);
            EXPECT_THAT(line, MatchesRegex(
                                  "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}[-+][0-9]{2}:[0-9]{2}\t.*"));
            lines.push_back(WithoutRun(line.substr(line.find('\t') + 1)));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return lines;
    }

    // The number is fixed, so this label fits only a simulator started as port 2; the test that
    // writes on COM3 builds its own.
    std::string Port(const GemSimProcess& sim) const {
        return "COM2 " + sim.PtyPath().toStdString();
    }
};

TEST_F(WindowHistory, AReadIsRecordedOnceAndAWriteWithItsOutcomeBeforeItsReadBack) {
    GemSimProcess& sim = StartSim(2);
    OpenWindow();
    ClickStartStop();
    ClickStartStop();
    ClickStartStop(); // the same flags again: no second line
    const std::string port = Port(sim);
    EXPECT_THAT(History(), ElementsAre("read\t" + port + "\t81 40 00 00 00"));

    // Row 1 is bit 1 of the first byte, so 81 becomes 83. The write line holds four flag bytes,
    // the read lines five.
    DoubleClickRow(1);
    EXPECT_THAT(History(), ElementsAre("read\t" + port + "\t81 40 00 00 00",
                                       "write\t" + port + "\t81 40 00 00 -> 83 40 00 00\tok",
                                       "read\t" + port + "\t83 40 00 00 00"));
    EXPECT_THAT(Messages(), ElementsAre("Could not load Flag names"));
}

// One way for a write to fail: the simulator option that causes it, and what the window must then
// record and show. The name becomes part of the test's name, so it must be unique and valid there.
struct WriteOutcomeCase {
    const char* name;
    const char* sim;
    const char* writeLine;          // after the port
    std::vector<std::string> reads; // read lines after the write line
    std::vector<std::string> messages;
    // gtest prints a parameter through this function; without it a failure would show the raw
    // bytes of the struct.
    friend void PrintTo(const WriteOutcomeCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface is used because the fixture already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class WindowWriteOutcome : public WindowHistory,
                           public ::testing::WithParamInterface<WriteOutcomeCase> {};

TEST_P(WindowWriteOutcome, TheWriteLineCarriesTheOutcome) {
    GemSimProcess& sim = StartSim(2, {GetParam().sim});
    OpenWindow();
    ClickStartStop();
    // Drops the start-up message about the flag names, so that a case lists only the messages its
    // write causes.
    dialogs_.Clear();
    catcher_->Clear();

    DoubleClickRow(1);
    const std::string port = Port(sim);
    std::vector<std::string> expected{"read\t" + port + "\t81 40 00 00 00",
                                      "write\t" + port + "\t" + GetParam().writeLine};
    for (const std::string& r : GetParam().reads)
        expected.push_back("read\t" + port + "\t" + r);
    EXPECT_EQ(History(), expected);
    EXPECT_EQ(Messages(), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(Module, WindowWriteOutcome,
                         ::testing::Values(WriteOutcomeCase{"IgnoredWrite",
                                                            "--ignore-writes",
                                                            "81 40 00 00 -> 83 40 00 00\tmismatch",
                                                            {},
                                                            {}},
                                           WriteOutcomeCase{"AnswerLost",
                                                            "--drop-write-answer",
                                                            "81 40 00 00 -> 83 40 00 00\tok (answer lost)",
                                                            {"83 40 00 00 00"},
                                                            {"- No Module  "}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowHistory, AWriteWithoutAConverterIsRecordedAsNoEcho) {
    StartSim(2);
    // The flags come from the module on port 2, while the write goes to port 3, where the echo is
    // missing.
    GemSimProcess& gone = StartSim(3, {"--no-echo"});
    OpenWindow();
    ClickStartStop();
    Form1->ComboBox1->setFocus();
    QTest::keyClick(Form1->ComboBox1, Qt::Key_Down); // to COM3: the flags read stay
    ASSERT_EQ(Form1->Comport1->Port(), 3);

    DoubleClickRow(1);
    const std::vector<std::string> lines = History();
    // Guards the access to lines[1]; exactly two lines also means that no read-back was recorded
    // after the failed write.
    ASSERT_THAT(lines, SizeIs(2));
    EXPECT_EQ(lines[1], "write\tCOM3 " + gone.PtyPath().toStdString() +
                            "\t81 40 00 00 -> 83 40 00 00\tno echo");
}

TEST_F(WindowHistory, AHistoryThatCannotBeWrittenShowsOneBoxAndTheExchangesGoOn) {
    GemSimProcess& sim = StartSim(2);
    ASSERT_TRUE(QDir(home_.path()).mkdir("gem-history.log")); // the file cannot be made
    OpenWindow();
    dialogs_.Clear();

    ClickStartStop();
    EXPECT_THAT(Traces(), ElementsAre("- Ok  ", HasSubstr("Send: "), HasSubstr("Rec: "), "- Ok  "));
    ASSERT_THAT(Messages(), ElementsAre(HasSubstr(HistoryPath())));
    EXPECT_THAT(Messages()[0], HasSubstr("could not be written"));

    dialogs_.Clear();
    catcher_->Clear();
    DoubleClickRow(1);
    DoubleClickRow(2);
    EXPECT_THAT(Messages(), IsEmpty()); // once a run
    // Each double-click traces six records: request, answer and result of the write, then the same
    // three for the read-back.
    EXPECT_THAT(Traces(), SizeIs(12));
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 1, 2, 7, 14));
    // Bits 1 and 2 join 81: 81 + 02 + 04 = 87, so both writes reached the module.
    EXPECT_EQ((*sim.Flags())[0], 0x87);
}

// Rows 32 to 39 are kept by the module but not carried by a write: their
// write changes no bit and is recorded as such.
TEST_F(WindowHistory, AWriteOfARowThatAWriteDoesNotCarryIsRecordedAsUnchanged) {
    // The built-in layout ends at row 15, so a names file with 34 entries is needed to have a row
    // 33.
    std::string names;
    for (int i = 0; i < 34; ++i)
        names += "flag " + std::to_string(i) + "\r\n";
    WriteNamesFile(names);
    GemSimProcess& sim = StartSim(2);
    OpenWindow();
    ClickStartStop();
    DoubleClickRow(33);
    const std::string port = Port(sim);
    // Row 33 would be bit 1 of the fifth byte, which a write does not hold, so both sides of the
    // arrow are equal and the read-back adds no line.
    EXPECT_THAT(History(),
                ElementsAre("read\t" + port + "\t81 40 00 00 00",
                            "write\t" + port + "\t81 40 00 00 -> 81 40 00 00\tunchanged"));
}

// A named pipe without a writer (or another special file) as the history:
// the window opens, reads and closes without waiting on it, and says once
// that the history could not be written; the thing stays as it was.
TEST_F(WindowHistory, ASpecialFileAsTheHistoryNeverHoldsTheWindow) {
    GemSimProcess& sim = StartSim(2);
    // One simulator serves all the windows of the loop and keeps its flags, so row 1 flips with
    // each kind: 83 after the first, 81 after the second.
    bool rowSet = false;
    for (const SpecialFile& kind : SpecialFiles()) {
        ASSERT_TRUE(MakeSpecialFile(kind, HistoryPath())) << kind.name;
        OpenWindow();
        dialogs_.Clear();
        ClickStartStop();
        DoubleClickRow(1);
        ClickStartStop();
        ASSERT_THAT(Messages(), ElementsAre(HasSubstr("could not be written"))) << kind.name;
        rowSet = !rowSet; // the write went out and landed all the same
        EXPECT_EQ((*sim.Flags())[0], rowSet ? 0x83 : 0x81) << kind.name;
        CloseWindow();
        EXPECT_TRUE(IsStillSpecial(kind, HistoryPath())) << kind.name;
        // Frees the path for the next kind: rmdir takes a directory, remove a file, and the call
        // that does not fit just fails.
        QDir().rmdir(QString::fromStdString(HistoryPath()));
        QFile::remove(QString::fromStdString(HistoryPath()));
    }
}

TEST_F(WindowHistory, TraceRecordsStillNameTheWindowsRoutinesInUnit1) {
    StartSim(2);
    OpenWindow();
    ClickStartStop();
    DoubleClickRow(1);
    std::vector<std::string> locations;
    for (const CaughtTrace& r : catcher_->Records())
        locations.push_back(r.Location);
    // One record for the start, three for its read, three for the write and three for the
    // read-back. The patterns begin with .* because MatchesRegex has to match the whole string.
    EXPECT_THAT(locations,
                ElementsAre(MatchesRegex(".*SpeedButton1Click.* Unit1.cpp"),
                            MatchesRegex(".*ReadConfig.* Unit1.cpp"), // Send:, Rec:, - Ok
                            MatchesRegex(".*ReadConfig.* Unit1.cpp"),
                            MatchesRegex(".*ReadConfig.* Unit1.cpp"),
                            MatchesRegex(".*CheckListBox1DblClick.* Unit1.cpp"),
                            MatchesRegex(".*CheckListBox1DblClick.* Unit1.cpp"),
                            MatchesRegex(".*CheckListBox1DblClick.* Unit1.cpp"),
                            MatchesRegex(".*ReadConfig.* Unit1.cpp"),
                            MatchesRegex(".*ReadConfig.* Unit1.cpp"),
                            MatchesRegex(".*ReadConfig.* Unit1.cpp")));
}

} // namespace
