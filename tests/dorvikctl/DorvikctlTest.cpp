// dorvikctl as a user runs it: every command and every exit status, against
// gemsim on a pseudo-terminal, with gem.dat and the history beside the program.
#include "platform/serial/ComPort.h"
#include "platform/serial/ComPortLock.h"
#include "tests/common/GemSimProcess.h"
#include "tests/common/Pty.h"
#include "tests/common/SpecialFiles.h"
#include "tests/dorvikctl/RunDorvikctl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <fcntl.h>

#include <QTime>

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// The one JSON object of a run's stdout; an empty one when it is not one.
QJsonObject JsonObject(const std::string& out) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
    EXPECT_TRUE(doc.isObject()) << out;
    return doc.object();
}

class Dorvikctl : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // program.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        program_ = dir_.filePath("dorvikctl");
        ASSERT_TRUE(QFile::copy(QStringLiteral(DORVIK_DORVIKCTL_PATH), program_));
        // Adds the owner's execute bit to the permissions the copy already has, leaving the others
        // as they are.
        ASSERT_TRUE(
            QFile::setPermissions(program_, QFile::permissions(program_) | QFileDevice::ExeOwner));
    }

    // gemsim behind COM2.
    GemSimProcess& StartSim(const QStringList& args = {}) {
        sim_ = std::make_unique<GemSimProcess>(QStringLiteral(DORVIK_GEMSIM_PATH));
        EXPECT_TRUE(sim_->Start(args)) << sim_->Error().toStdString();
        return *sim_;
    }

    CtlRun Ctl(const QStringList& args, const QStringList& env = {}) {
        return RunDorvikctl(program_, QDir(dir_.path()), sim_ ? sim_->PtyPath() : QString(), args,
                            env);
    }

    // The bytes go out without text translation, so the \r\n in a test's names reaches the file as
    // written. The file is closed on return, before the program can read it.
    void WriteNames(const std::string& bytes) {
        QFile f(dir_.filePath("gem.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    // A line without its run field and the room left after a write's outcome.
    static std::string WithoutRun(const std::string& line) {
        static const std::regex run("\trun [0-9a-f]{12}");
        std::string out = std::regex_replace(line, run, "");
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    }

    // The history's lines without their time stamps and runs.
    std::vector<std::string> History() const {
        QFile f(dir_.filePath("gem-history.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        std::vector<std::string> lines;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines.push_back(WithoutRun(line.mid(line.indexOf('\t') + 1).toStdString()));
        return lines;
    }

    // The port as a history line names it, the COM name and then its device. It needs a started
    // simulator, as do SimFlags and Sent.
    std::string Port() const { return "COM2 " + sim_->PtyPath().toStdString(); }
    std::array<std::uint8_t, 5> SimFlags() const {
        // If the simulator reports no flags the result is five zeros, which equals none of the
        // flags these tests expect, so the comparison fails instead of passing by chance.
        return sim_->Flags().value_or(std::array<std::uint8_t, 5>{});
    }
    // Frames the tester sent, as hex text.
    QStringList Sent() const { return sim_->Frames(QStringLiteral("RX")); }

    // Members are destroyed in reverse order, so the simulator goes first and the folder is
    // removed last.
    QTemporaryDir dir_;
    QString program_;
    std::unique_ptr<GemSimProcess> sim_;
};

TEST_F(Dorvikctl, ReadStartsReadsStopsAndPrintsTheFlagsAndOneLinePerRow) {
    StartSim();
    const CtlRun run = Ctl({"read"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Row r is bit r % 8 of byte r / 8, lowest bit first. 81 sets bits 0 and 7, so rows 0 and 7
    // are ticked; 40 sets bit 6 of the second byte, which is row 8 + 6 = 14.
    EXPECT_THAT(run.out, StartsWith("flags: 81 40 00 00 00\n"
                                    " 0 [x] radio is present\n"
                                    " 1 [ ] low fuel warning available\n"));
    EXPECT_THAT(run.out, HasSubstr(" 7 [x] GEM Configuration finished\n"));
    EXPECT_THAT(run.out, HasSubstr("14 [x] remote control available\n15 [ ] rear doors present\n"));
    // One line of flags and sixteen rows, 0 to 15.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 17);
    EXPECT_THAT(run.err, IsEmpty());
    const QStringList sent = Sent();
    // Fatal, because the three lines that follow index into the list.
    ASSERT_THAT(sent, SizeIs(3));
    EXPECT_THAT(sent[0].toStdString(), HasSubstr("52 F0 10"));
    EXPECT_THAT(sent[1].toStdString(), HasSubstr("52 F0 22 C9 FE"));
    EXPECT_THAT(sent[2].toStdString(), HasSubstr("52 F0 20"));
    EXPECT_THAT(History(), ElementsAre("read\t" + Port() + "\t81 40 00 00 00"));
}

TEST_F(Dorvikctl, ReadJsonTakesTheRowNamesFromGemDat) {
    // Names in the Windows code page come out as UTF-8 JSON strings.
    WriteNames("radio\r\na \"quoted\" name\r\n\x93heated\x94 \x80\r\n");
    StartSim();
    const CtlRun run = Ctl({"read", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    const QJsonObject read = JsonObject(run.out);
    EXPECT_EQ(read.value("command").toString(), "read");
    EXPECT_EQ(read.value("port").toString(), "COM2");
    EXPECT_EQ(read.value("status").toInt(-1), 0);
    EXPECT_EQ(read.value("result").toString(), "done");
    EXPECT_EQ(read.value("flags").toArray(), (QJsonArray{129, 64, 0, 0, 0}));
    EXPECT_EQ(read.value("rows").toArray(),
              (QJsonArray{QJsonObject{{"row", 0}, {"name", "radio"}, {"set", true}},
                          QJsonObject{{"row", 1}, {"name", "a \"quoted\" name"}, {"set", false}},
                          QJsonObject{{"row", 2},
                                      {"name", QString::fromUtf8("\u201Cheated\u201D \u20AC")},
                                      {"set", false}}}));
}

// set, write, undo and restore print one object for their outcome: the flags
// before, the ones written, the module's after, the rows that changed and the
// write's outcome in the history's words; what a person reads goes to stderr.
TEST_F(Dorvikctl, EveryWritingCommandPrintsOneJsonObjectOfItsOutcome) {
    StartSim();
    const struct {
        QStringList args;
        QJsonArray before, written, after;
        const char* write;
    } steps[] = {
        {{"set", "3", "on", "--json"}, {129, 64, 0, 0, 0}, {137, 64, 0, 0}, {137, 64, 0, 0, 0},
         "ok"},
        {{"--json", "write", "89 40 00 00"}, {137, 64, 0, 0, 0}, {137, 64, 0, 0},
         {137, 64, 0, 0, 0}, "unchanged"},
        {{"write", "81 40 00 01", "-j"}, {137, 64, 0, 0, 0}, {129, 64, 0, 1}, {129, 64, 0, 1, 0},
         "ok"},
        {{"undo", "--yes", "--json"}, {129, 64, 0, 1, 0}, {137, 64, 0, 0}, {137, 64, 0, 0, 0},
         "ok"},
        {{"restore", "1", "--yes", "--json"}, {137, 64, 0, 0, 0}, {129, 64, 0, 0},
         {129, 64, 0, 0, 0}, "ok"},
    };
    for (const auto& step : steps) {
        const std::string what = step.args.join(' ').toStdString();
        const CtlRun run = Ctl(step.args);
        EXPECT_EQ(run.status, 0) << what << run.err;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << what << run.out;
        EXPECT_THAT(run.err, HasSubstr("before: ")) << what;
        const QJsonObject outcome = JsonObject(run.out);
        EXPECT_EQ(outcome.value("command").toString(), step.args[step.args[0] == "--json" ? 1 : 0])
            << what;
        EXPECT_EQ(outcome.value("result").toString(), "done") << what;
        EXPECT_EQ(outcome.value("before").toArray(), step.before) << what;
        EXPECT_EQ(outcome.value("written").toArray(), step.written) << what;
        EXPECT_EQ(outcome.value("after").toArray(), step.after) << what;
        EXPECT_EQ(outcome.value("write").toString(), step.write) << what;
    }
    const QJsonObject set = JsonObject(Ctl({"set", "3", "on", "--json"}).out);
    EXPECT_EQ(set.value("row").toInt(), 3);
    EXPECT_EQ(set.value("changed").toArray(),
              (QJsonArray{QJsonObject{{"row", 3}, {"name", "headlamp washer available"}, {"set", true}}}));
}

TEST_F(Dorvikctl, PortsJsonListsComPortsAndDevices) {
    StartSim();
    const CtlRun run = Ctl({"ports", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const QJsonObject ports = JsonObject(run.out);
    EXPECT_EQ(ports.value("result").toString(), "done");
    const QJsonArray com = ports.value("com_ports").toArray();
    ASSERT_EQ(com.size(), 4);
    EXPECT_EQ(com[0].toObject().value("state").toString(), "missing");
    EXPECT_EQ(com[1].toObject().value("name").toString(), "COM2");
    EXPECT_EQ(com[1].toObject().value("device").toString(), sim_->PtyPath());
    EXPECT_EQ(com[1].toObject().value("state").toString(), "present");
    EXPECT_TRUE(ports.value("devices").isArray());
}

// Rows 40 and beyond have no flag: read lists the 40 that have one.
TEST_F(Dorvikctl, ReadListsOnlyTheFortyRowsThatHaveAFlag) {
    std::string names;
    for (int i = 0; i < 10000; ++i)
        names += "name " + std::to_string(i) + "\r\n";
    WriteNames(names);
    StartSim();
    const CtlRun run = Ctl({"read"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 41); // the flags and 40 rows
    EXPECT_THAT(run.out, HasSubstr("39 [ ] name 39\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("name 40")));
}

TEST_F(Dorvikctl, ADevicePathIsUsedAsItStands) {
    GemSimProcess& sim = StartSim();
    const CtlRun run = Ctl({"--port", sim.PtyPath(), "read"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string pty = sim.PtyPath().toStdString();
    // A history line names the port and then its device. With a path given as the port the two are
    // the same, so the path stands there twice.
    EXPECT_THAT(History(), ElementsAre("read\t" + pty + " " + pty + "\t81 40 00 00 00"));
}

// One command that changes the flags, starting from the simulator's 81 40 00 00 00, with the flags
// and the whole output expected afterwards.
struct Change {
    const char* name;
    QStringList args;
    std::array<std::uint8_t, 5> flags; // the module's afterwards
    const char* out;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DorvikctlChange : public Dorvikctl, public ::testing::WithParamInterface<Change> {};

TEST_P(DorvikctlChange, ReadsWritesOnWhatWasReadReadsBackAndPrintsBeforeAndAfter) {
    StartSim();
    const CtlRun run = Ctl(GetParam().args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SimFlags(), GetParam().flags);
    EXPECT_EQ(run.out, GetParam().out);
    // The read, the write and the read-back. It is fatal because the entries are then taken by
    // index.
    ASSERT_THAT(History(), SizeIs(3));
    EXPECT_EQ(History()[0], "read\t" + Port() + "\t81 40 00 00 00");
    // The match stops before the new bytes, so one check serves each case. Only four bytes stand
    // before the arrow, as a write carries four of the five flag bytes.
    EXPECT_THAT(History()[1],
                AllOf(StartsWith("write\t" + Port() + "\t81 40 00 00 -> "), HasSubstr("\tok")));
    EXPECT_THAT(History()[2], StartsWith("read\t"));
}

// Row 1 on: 81 | 02 = 83. Row 7 off: 81 without 80 = 01. Row 15 is bit 7 of the second byte: 40 |
// 80 = C0. In the last case 81 becomes 89, which is bit 3 and so row 3; the 10 in the fourth byte
// changes too, but the expected output lists row 3 alone.
INSTANTIATE_TEST_SUITE_P(
    Commands, DorvikctlChange,
    ::testing::Values(
        Change{
            "SetRowOn",
            {"set", "1", "on"},
            {0x83, 0x40, 0, 0, 0},
            "before: 81 40 00 00 00\nafter:  83 40 00 00 00\n 1 [x] low fuel warning available\n"},
        Change{
            "SetRowOff",
            {"set", "7", "off"},
            {0x01, 0x40, 0, 0, 0},
            "before: 81 40 00 00 00\nafter:  01 40 00 00 00\n 7 [ ] GEM Configuration finished\n"},
        Change{"SetRowByName",
               {"set", "rear doors present", "on"},
               {0x81, 0xC0, 0, 0, 0},
               "before: 81 40 00 00 00\nafter:  81 C0 00 00 00\n15 [x] rear doors present\n"},
        Change{
            "WriteFourBytes",
            {"write", "89 40 00 10"},
            {0x89, 0x40, 0, 0x10, 0},
            "before: 81 40 00 00 00\nafter:  89 40 00 10 00\n 3 [x] headlamp washer available\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A set that changes nothing writes nothing and says so, as restore does.
TEST_F(Dorvikctl, SetOfARowAlreadySoWritesNothingAndSaysSo) {
    StartSim();
    for (const QStringList& args : {QStringList{"set", "0", "on"}, QStringList{"set", "1", "off"}}) {
        const CtlRun run = Ctl(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "before: 81 40 00 00 00\n"
                           "The module already holds these flags; nothing to write.\n");
        EXPECT_THAT(run.err, IsEmpty());
    }
    const CtlRun json = Ctl({"--json", "set", "7", "on"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(JsonObject(json.out).value("write").toString(), "already held");
    for (const QString& frame : Sent())
        EXPECT_THAT(frame.toStdString(), Not(HasSubstr("52 F0 B1")));
    EXPECT_THAT(History(), ElementsAre("read\t" + Port() + "\t81 40 00 00 00",
                                       "read\t" + Port() + "\t81 40 00 00 00",
                                       "read\t" + Port() + "\t81 40 00 00 00"));
}

using Flags5 = std::array<std::uint8_t, 5>;

TEST_F(Dorvikctl, HistoryIsNumberedAndRestoreNShowsTheChangeAndWritesOnlyWhenConfirmed) {
    StartSim();
    ASSERT_EQ(Ctl({"set", "1", "on"}).status, 0);
    ASSERT_EQ(Ctl({"set", "2", "on"}).status, 0);
    CtlRun history = Ctl({"history"});
    EXPECT_EQ(history.status, 0);
    // read 81, write, read 83; the second run's first read 83, write, read 87
    EXPECT_THAT(history.out, MatchesRegex("1\t[^\n]*\tread\t[^\n]*81 40 00 00 00\trun [0-9a-f]+\n"
                                          "2\t[^\n]*\twrite\t[^\n]*\trun [0-9a-f]+\tok\n"
                                          "3\t[^\n]*\tread\t[^\n]*83 40 00 00 00\trun [0-9a-f]+\n"
                                          "4\t[^\n]*\tread\t[^\n]*83 40 00 00 00\trun [0-9a-f]+\n"
                                          "5\t[^\n]*\twrite\t[^\n]*\trun [0-9a-f]+\tok\n"
                                          "6\t[^\n]*\tread\t[^\n]*87 40 00 00 00\trun [0-9a-f]+\n"));
    // The same entries for a script: one JSON object a line, the bytes as numbers.
    CtlRun json = Ctl({"history", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const QList<QByteArray> lines = QByteArray::fromStdString(json.out).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 6) << json.out;
    const QJsonObject first = JsonObject(lines[0].toStdString());
    EXPECT_EQ(first.value("entry").toInt(), 1);
    EXPECT_EQ(first.value("kind").toString(), "read");
    EXPECT_THAT(first.value("port").toString().toStdString(), StartsWith("COM2 "));
    EXPECT_FALSE(first.value("time").toString().isEmpty());
    EXPECT_EQ(first.value("flags").toArray(), (QJsonArray{129, 64, 0, 0, 0}));
    const QJsonObject write = JsonObject(lines[1].toStdString());
    EXPECT_EQ(write.value("entry").toInt(), 2);
    EXPECT_EQ(write.value("kind").toString(), "write");
    EXPECT_EQ(write.value("before").toArray(), (QJsonArray{129, 64, 0, 0}));
    EXPECT_EQ(write.value("written").toArray(), (QJsonArray{131, 64, 0, 0}));
    EXPECT_EQ(write.value("outcome").toString(), "ok");
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(JsonObject(lines[i].toStdString()).value("entry").toInt(), i + 1);
    const int sent = Sent().size();

    // No terminal to ask on and no --yes: refused before the port is opened.
    CtlRun restore = Ctl({"restore", "1"});
    EXPECT_EQ(restore.status, 1);
    EXPECT_THAT(restore.err, HasSubstr("add --yes"));
    EXPECT_EQ(Sent().size(), sent);
    EXPECT_EQ(SimFlags(), (Flags5{0x87, 0x40, 0, 0, 0}));

    restore = Ctl({"restore", "1", "--yes"});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(SimFlags(), (Flags5{0x81, 0x40, 0, 0, 0}));
    EXPECT_THAT(restore.out, StartsWith("before: 87 40 00 00 00\nafter:  81 40 00 00 00\n"
                                        " 1 [ ] low fuel warning available\n"
                                        " 2 [ ] "));
    EXPECT_THAT(restore.out, HasSubstr("written: 81 40 00 00 00\n"));

    restore = Ctl({"restore", "3", "--yes"});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_EQ(SimFlags(), (Flags5{0x83, 0x40, 0, 0, 0}));

    restore = Ctl({"restore", "2", "--yes"}); // a write line holds no configuration read
    EXPECT_EQ(restore.status, 1);
    EXPECT_THAT(restore.err, HasSubstr("not a read"));
}

TEST_F(Dorvikctl, AnEntryReadOnAnotherPortIsRestoredOnlyWithAnyPort) {
    StartSim();
    {
        // The inner block closes the file, so its line is on disk before the program reads the
        // history.
        QFile f(dir_.filePath("gem-history.log"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The only entry, so it is number 1. It names COM1 while the simulator stands behind COM2,
        // which is the mismatch the restore has to notice.
        f.write("2026-12-16T10:15:02+01:00\tread\tCOM1 /dev/ttyS0\t01 00 00 00 00\n");
    }
    CtlRun restore = Ctl({"restore", "1", "--yes"});
    EXPECT_EQ(restore.status, 1);
    EXPECT_THAT(restore.err,
                AllOf(HasSubstr("was read on COM1 /dev/ttyS0"), HasSubstr("--any-port")));
    // The refusal comes from comparing the ports, before a frame goes out.
    EXPECT_THAT(Sent(), IsEmpty());

    restore = Ctl({"restore", "1", "--yes", "--any-port"});
    EXPECT_EQ(restore.status, 0) << restore.err;
    // The module goes from 81 40 to 01 00, the bytes of the entry made by hand.
    EXPECT_EQ(SimFlags(), (Flags5{0x01, 0x00, 0, 0, 0}));
}

TEST_F(Dorvikctl, UndoRevertsTheLastWriteOfThePortWhileTheModuleHoldsWhatItLeft) {
    StartSim();
    // The history is still empty, so there is no write to go back on.
    CtlRun undo = Ctl({"undo", "--yes"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_THAT(undo.err, HasSubstr("nothing to undo"));

    // This leaves a write from 81 to 83 in the history, and undo puts the 81 back.
    ASSERT_EQ(Ctl({"set", "1", "on"}).status, 0);
    undo = Ctl({"undo", "--yes"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(SimFlags(), (Flags5{0x81, 0x40, 0, 0, 0}));
    EXPECT_THAT(undo.out, StartsWith("before: 83 40 00 00 00\nafter:  81 40 00 00 00\n"
                                     " 1 [ ] low fuel warning available\n"));

    // The module changed since (here through another name of the port): undo
    // says what it holds and writes nothing.
    ASSERT_EQ(Ctl({"set", "1", "on"}).status, 0);
    // Row 3 adds 08, so the module now holds 8B. This write is recorded under the device path, so
    // the last write under COM2 is still the one that left 83, and that is what undo compares
    // with.
    ASSERT_EQ(Ctl({"--port", sim_->PtyPath(), "set", "3", "on"}).status, 0);
    // Undo has to read the module to find the difference, so new frames are expected. The mark
    // lets the last check look only at those and make sure that none of them is a write request,
    // which carries B1 01 55.
    const int sent = Sent().size();
    undo = Ctl({"undo", "--yes"});
    EXPECT_EQ(undo.status, 5);
    EXPECT_THAT(undo.err, AllOf(HasSubstr("no longer holds"), HasSubstr("83 40 00 00"),
                                HasSubstr("it holds 8B 40 00 00")));
    EXPECT_EQ(SimFlags(), (Flags5{0x8B, 0x40, 0, 0, 0}));
    EXPECT_THAT(Sent().mid(sent).join("|").toStdString(), Not(HasSubstr("B1 01 55")));
}

// A write may be undone only while no other run has been at the port: the
// converter may have moved to another car that happens to hold the same flags.
TEST_F(Dorvikctl, UndoIsRefusedOnceAnotherRunHasReadThePortAndNamesTheRestoreToUse) {
    // The converter keeps its device name (a link, as /dev/serial/by-id/ gives).
    const QString device = dir_.filePath("converter");
    const auto ctl = [&](const QStringList& args) {
        return RunDorvikctl(program_, QDir(dir_.path()), device, args);
    };
    StartSim({"--link", device});
    ASSERT_EQ(ctl({"set", "3", "on"}).status, 0); // car A: 81 -> 89; entries 1 to 3
    sim_.reset();
    StartSim({"--link", device, "--flags", "89 40 00 00 00"}); // car B holds 89 too
    ASSERT_EQ(ctl({"read"}).status, 0);                        // entry 4
    const int sent = Sent().size();
    const CtlRun undo = ctl({"undo", "--yes"});
    EXPECT_EQ(undo.status, 5) << undo.err;
    EXPECT_THAT(undo.err, AllOf(HasSubstr("entry 4 ("), HasSubstr("read 89 40 00 00 00"),
                                HasSubstr("entry 2 ("), HasSubstr("another run"),
                                HasSubstr("`dorvikctl restore 1`"), HasSubstr("81 40 00 00")));
    EXPECT_EQ(SimFlags(), (Flags5{0x89, 0x40, 0, 0, 0}));
    EXPECT_EQ(Sent().size(), sent); // refused before the port was opened

    // The restore it names shows what would change, and writes on --yes.
    const CtlRun restore = ctl({"restore", "1", "--yes"});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_THAT(restore.out, StartsWith("before: 89 40 00 00 00\nafter:  81 40 00 00 00\n"
                                        " 3 [ ] "));
    EXPECT_EQ(SimFlags(), (Flags5{0x81, 0x40, 0, 0, 0}));
}

// What dorvikctl does when it is ended during `set`: the exchange under way,
// its read-back and the history finish, then it ends by the signal. Before the
// write went out, no write goes out.
struct SignalCase {
    const char* name;
    int signal;
    const char* after; // the frame, and how many of it, after which the signal comes
    int count;
    bool written;
    friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

class DorvikctlSignal : public Dorvikctl, public ::testing::WithParamInterface<SignalCase> {
protected:
    // Starts dorvikctl, sends the signal(s) once gemsim has seen the frame
    // `after` `count` times, and waits for the end.
    void RunSignalled(QProcess& process, const QStringList& args, const char* after, int count,
                      std::initializer_list<int> toSend) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (int n = 1; n <= 4; ++n)
            env.insert(QStringLiteral("DORVIK_COM%1").arg(n), dir_.filePath("no-device"));
        env.insert(QStringLiteral("DORVIK_COM2"), sim_->PtyPath());
        process.setProcessEnvironment(env);
        process.start(program_, args);
        ASSERT_TRUE(process.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (Sent().filter(QString::fromLatin1(after)).size() < count) {
            ASSERT_LT(waited.elapsed(), 90000) << "the frame " << after << " never came; gemsim saw: "
                                             << Sent().join(" | ").toStdString();
            ASSERT_EQ(process.state(), QProcess::Running) << "ended before the frame " << after;
            ::usleep(2000);
        }
        for (const int signal : toSend) {
            ::kill(static_cast<pid_t>(process.processId()), signal);
            // A second one sent at once could merge with the first, not yet delivered.
            ::usleep(100000);
        }
        ASSERT_TRUE(process.waitForFinished(120000))
            << "still running after the signals: " << process.readAll().toStdString();
    }
};

TEST_P(DorvikctlSignal, SetFinishesItsExchangeAndHistoryThenEndsByTheSignal) {
    const SignalCase& c = GetParam();
    StartSim({"--reply-delay", "500"});
    QProcess process;
    RunSignalled(process, {"set", "1", "on"}, c.after, c.count, {c.signal});
    SCOPED_TRACE("dorvikctl said: " + process.readAllStandardError().toStdString());
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(process.exitCode(), c.signal);
    const std::string port = Port();
    if (c.written) {
        EXPECT_EQ(SimFlags(), (Flags5{0x83, 0x40, 0, 0, 0}));
        EXPECT_THAT(History(),
                    ElementsAre("read\t" + port + "\t81 40 00 00 00",
                                "write\t" + port + "\t81 40 00 00 -> 83 40 00 00\tok",
                                "read\t" + port + "\t83 40 00 00 00"));
    } else {
        EXPECT_EQ(SimFlags(), (Flags5{0x81, 0x40, 0, 0, 0}));
        EXPECT_THAT(Sent().filter("B1 01 55"), IsEmpty());
        EXPECT_THAT(History(), ElementsAre("read\t" + port + "\t81 40 00 00 00"));
    }
}

const char* const ReadFrame = "52 F0 22 C9 FE";
const char* const WriteFrame = "52 F0 B1 01 55";

INSTANTIATE_TEST_SUITE_P(
    Steps, DorvikctlSignal,
    ::testing::Values(SignalCase{"IntBeforeTheWrite", SIGINT, ReadFrame, 1, false},
                      SignalCase{"TermBeforeTheWrite", SIGTERM, ReadFrame, 1, false},
                      SignalCase{"HupBeforeTheWrite", SIGHUP, ReadFrame, 1, false},
                      SignalCase{"IntAfterTheWriteWentOut", SIGINT, WriteFrame, 1, true},
                      SignalCase{"TermAfterTheWriteWentOut", SIGTERM, WriteFrame, 1, true},
                      SignalCase{"HupAfterTheWriteWentOut", SIGHUP, WriteFrame, 1, true},
                      SignalCase{"IntDuringTheReadBack", SIGINT, ReadFrame, 2, true},
                      SignalCase{"TermDuringTheReadBack", SIGTERM, ReadFrame, 2, true},
                      SignalCase{"HupDuringTheReadBack", SIGHUP, ReadFrame, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A second signal ends at once: the write stays pending in the history, which
// `history` shows as interrupted, and undo reads the module to decide.
TEST_F(DorvikctlSignal, ASecondSignalEndsAtOnceAndUndoReadsTheModuleToDecide) {
    StartSim({"--reply-delay", "500"});
    QProcess process;
    RunSignalled(process, {"set", "1", "on"}, WriteFrame, 1, {SIGTERM, SIGTERM});
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(process.exitCode(), SIGTERM);
    const std::string port = Port();
    EXPECT_THAT(History(), ElementsAre("read\t" + port + "\t81 40 00 00 00",
                                       "write\t" + port + "\t81 40 00 00 -> 83 40 00 00\tpending"));
    const CtlRun history = Ctl({"history"});
    EXPECT_THAT(history.out, MatchesRegex(".*\n2\t[^\n]*-> 83 40 00 00\trun [0-9a-f]+\t"
                                          "interrupted: may have landed\n"));
    ASSERT_EQ(SimFlags(), (Flags5{0x83, 0x40, 0, 0, 0})); // it landed
    // The answer to the interrupted write is still on its way: once it has
    // gone out it cannot meet the next command's read.
    QElapsedTimer waited;
    waited.start();
    while (sim_->Frames(QStringLiteral("TX")).filter(QStringLiteral("F1 01 55")).isEmpty() &&
           waited.elapsed() < 60000)
        ::usleep(10000);
    const CtlRun undo = Ctl({"undo", "--yes"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(SimFlags(), (Flags5{0x81, 0x40, 0, 0, 0}));

    // One that did not land: undo finds the module holding what it was built on.
    {
        QFile f(dir_.filePath("gem-history.log"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("t\tread\t" + port + "\t81 40 00 00 00\trun 00000000000a\n" + "t\twrite\t" +
                 port + "\t81 40 00 00 -> 89 40 00 00\trun 00000000000a\tpending         \n")
                    .c_str());
    }
    const int sent = Sent().size();
    const CtlRun nothing = Ctl({"undo", "--yes"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_THAT(nothing.out, HasSubstr("did not land"));
    EXPECT_THAT(Sent().mid(sent).join("|").toStdString(), Not(HasSubstr("B1 01 55")));
    EXPECT_EQ(SimFlags(), (Flags5{0x81, 0x40, 0, 0, 0}));
}

// The question on a real terminal: stdin is a pseudo-terminal whose other
// end the test types Answer on once the question is asked. The run's stdout
// up to the question, and its exit status (-1 when it did not end).
struct AskedRun {
    std::string out;
    int status = -1;
    std::string err;
};

AskedRun AnswerOnTerminal(const QString& Program, const QDir& Dir, const QString& Com2,
                          const QStringList& Args, const char* Answer) {
    AskedRun run;
    Pty terminal;
    if (terminal.Path().empty())
        return run;
    QProcess process;
    process.setProcessEnvironment(DorvikctlEnvironment(Dir, Com2));
    process.setStandardInputFile(QString::fromStdString(terminal.Path()));
    process.start(Program, Args);
    while (run.out.find("Write these flags? [y/N] ") == std::string::npos &&
           process.waitForReadyRead(60000))
        run.out += process.readAllStandardOutput().toStdString();
    if (::write(terminal.Master(), Answer, std::strlen(Answer)) !=
        static_cast<ssize_t>(std::strlen(Answer)))
        return run;
    if (process.waitForFinished(120000))
        run.status = process.exitCode();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

TEST_F(Dorvikctl, RestoreAsksOnTheTerminalAndWritesOnlyOnY) {
    StartSim();
    ASSERT_EQ(Ctl({"set", "1", "on"}).status, 0);
    for (const char* answer : {"n\n", "\n", "y\n"}) {
        const AskedRun run =
            AnswerOnTerminal(program_, QDir(dir_.path()), sim_->PtyPath(), {"restore", "1"}, answer);
        ASSERT_THAT(run.out, HasSubstr("before: 83 40 00 00 00\nafter:  81 40 00 00 00\n"))
            << answer;
        EXPECT_EQ(run.status, 0) << run.err;
        const Flags5 expected =
            answer[0] == 'y' ? Flags5{0x81, 0x40, 0, 0, 0} : Flags5{0x83, 0x40, 0, 0, 0};
        EXPECT_EQ(SimFlags(), expected) << answer;
    }
}

// An undo or restore its user declined wrote nothing, so it is no other run
// between the write and its undo: the history keeps no line of it.
TEST_F(Dorvikctl, ADeclinedUndoOrRestoreRecordsNothingAndTheNextUndoWrites) {
    StartSim();
    ASSERT_EQ(Ctl({"set", "1", "on"}).status, 0);
    const std::vector<std::string> written = History();
    for (const QStringList& args : {QStringList{"undo"}, QStringList{"restore", "1"}}) {
        const AskedRun run = AnswerOnTerminal(program_, QDir(dir_.path()), sim_->PtyPath(), args, "n\n");
        ASSERT_THAT(run.out, HasSubstr("Write these flags? [y/N] ")) << args.join(' ').toStdString();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(History(), written) << args.join(' ').toStdString();
    }
    const CtlRun undo = Ctl({"undo", "--yes"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(SimFlags(), (Flags5{0x81, 0x40, 0, 0, 0}));
    // The undo's own read is on file before its write.
    ASSERT_THAT(History(), SizeIs(written.size() + 3));
    EXPECT_EQ(History()[written.size()], "read\t" + Port() + "\t83 40 00 00 00");
}

// A named pipe without a writer (or another special file) as the history or
// gem.dat: the read ends at once, with the layout's names and the history's
// failure told once; the thing is left as it is.
TEST_F(Dorvikctl, ASpecialFileAsHistoryOrNamesFileNeverHoldsARead) {
    StartSim();
    // Ten reads in all, each of the two names with each of the five kinds. While gem.dat is the
    // special one, the history is an ordinary file again.
    for (const char* file : {"gem-history.log", "gem.dat"}) {
        for (const SpecialFile& kind : SpecialFiles()) {
            const std::string path = dir_.filePath(file).toStdString();
            ASSERT_TRUE(MakeSpecialFile(kind, path)) << file << " " << kind.name;
            const CtlRun run = Ctl({"read"});
            EXPECT_EQ(run.status, 0) << file << " " << kind.name << ": " << run.err;
            EXPECT_THAT(run.out, StartsWith("flags: 81 40 00 00 00\n 0 [x] radio is present\n"))
                << file << " " << kind.name;
            // The message is expected for each kind. A plain append would succeed on the link to
            // /dev/null and would create the target of the dangling link, so the program has to
            // look at what stands there before it writes.
            if (std::string(file) == "gem-history.log") {
                EXPECT_THAT(run.err, HasSubstr("could not write the history")) << kind.name;
            }
            EXPECT_TRUE(IsStillSpecial(kind, path)) << file << " " << kind.name;
            // rmdir takes away the folder and remove the other kinds; the call that does not fit
            // simply fails. The name must be free again, or the next kind could not be made there.
            QDir().rmdir(QString::fromStdString(path));
            QFile::remove(QString::fromStdString(path));
        }
    }
}

TEST_F(Dorvikctl, AWriteWhoseAnswerWasLostButThatLandedSaysSo) {
    StartSim({"--drop-write-answer"});
    const CtlRun run = Ctl({"set", "1", "on"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("the module holds the new flags; its answer was lost"));
    EXPECT_THAT(run.err, Not(HasSubstr("no module answered")));
    EXPECT_EQ(SimFlags(), (std::array<std::uint8_t, 5>{0x83, 0x40, 0, 0, 0}));
    EXPECT_THAT(History(), ElementsAre(StartsWith("read\t"), HasSubstr("\tok (answer lost)"),
                                       HasSubstr("83 40 00 00 00")));
}

// Root passes the exclusive-open flag: only the lock on the device itself
// keeps a second opener off the bus, whatever name it uses.
TEST_F(Dorvikctl, APortHeldUnderAnotherNameEndsWithStatus2NamingTheHolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "shows the case of root; runs as root (CI does)";
    StartSim();
    const QString link = dir_.filePath("usb-converter-if00-port0");
    ASSERT_TRUE(QFile::link(sim_->PtyPath(), link));
    auto held = platform::OpenComPort(sim_->PtyPath().toStdString());
    ASSERT_NE(held, nullptr);
    const CtlRun run = Ctl({"--port", link, "read"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("(pid " + std::to_string(::getpid()) + ") holds the port. Close it"));
    EXPECT_THAT(Sent(), IsEmpty());
    held.reset();
    EXPECT_EQ(Ctl({"--port", link, "read"}).status, 0);
}

// The holder named is the process holding the port's lock, not gemsim, which
// has the pseudo-terminal open too, and the advice fits what holds it.
TEST_F(Dorvikctl, APortHeldByAnotherToolNamesItWithAdviceThatFits) {
    StartSim({"--reply-delay", "600"});
    const auto env = [&] {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (int n = 1; n <= 4; ++n)
            e.insert(QStringLiteral("DORVIK_COM%1").arg(n), dir_.filePath("no-device"));
        e.insert(QStringLiteral("DORVIK_COM2"), sim_->PtyPath());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return e;
    };
    // Starts a holder, waits until it holds the port, then runs a second dorvikctl.
    const auto refusedWhile = [&](QProcess& holder) {
        holder.setProcessEnvironment(env());
        holder.start();
        EXPECT_TRUE(holder.waitForStarted());
        const auto pid = static_cast<long>(holder.processId());
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const auto held = platform::ComDeviceHolder(sim_->PtyPath().toStdString());
            if (held && held->Pid == pid)
                break;
            if (waited.elapsed() > 90000 || holder.state() != QProcess::Running) {
                ADD_FAILURE() << "the holder never held the port ("
                              << (holder.state() == QProcess::Running ? "running" : "ended")
                              << "): " << holder.readAll().toStdString();
                break;
            }
            ::usleep(10000);
        }
        const CtlRun run = Ctl({"read"});
        holder.kill();
        holder.waitForFinished();
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr("(pid " + std::to_string(pid) + ") holds the port"));
        return run.err;
    };

    QProcess ctl;
    ctl.setProgram(program_);
    ctl.setArguments({"set", "1", "on"});
    EXPECT_THAT(refusedWhile(ctl), AllOf(HasSubstr("another dorvikctl (pid "),
                                         HasSubstr("Wait for it or end it")));

    const QString window = dir_.filePath("dorvik");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DORVIK_WINDOW_PATH), window));
    ASSERT_TRUE(QFile::setPermissions(window, QFile::permissions(window) | QFileDevice::ExeOwner));
    WriteNames("radio\r\n");
    QProcess dorvik;
    dorvik.setProgram(window);
    EXPECT_THAT(refusedWhile(dorvik),
                AllOf(HasSubstr("the Dorvik window (pid "), HasSubstr("Close it")));
}

TEST_F(Dorvikctl, AFileOrFolderGivenAsPortIsNotASerialDevice) {
    WriteNames("radio\r\n");
    // A regular file and a folder both exist and can be opened, so what is refused is their kind.
    // No simulator is needed, since the port is given as a path.
    for (const QString& port : {dir_.filePath("gem.dat"), dir_.path()}) {
        const CtlRun run = Ctl({"--port", port, "read"});
        EXPECT_EQ(run.status, 2) << port.toStdString();
        EXPECT_THAT(run.err, HasSubstr(": not a serial device")) << port.toStdString();
        // dialout is the group that owns serial ports on many Linux systems; advice to join it
        // would mislead where the path is no serial device at all.
        EXPECT_THAT(run.err, Not(HasSubstr("dialout")));
    }
}

TEST_F(Dorvikctl, PortsListsTheFourComPortsWithTheirDevices) {
    const CtlRun run = Ctl({"ports"});
    EXPECT_EQ(run.status, 0);
    // Without a simulator each COM port points at this path in the test's folder, where nothing
    // exists. For COM1 the line is "COM1", the path, "(DORVIK_COM1)" and "missing".
    const std::string missing = dir_.filePath("no-device").toStdString();
    for (const char* port : {"COM1", "COM2", "COM3", "COM4"})
        EXPECT_THAT(run.out, HasSubstr(std::string(port) + "  " + missing + " (DORVIK_" + port +
                                       ")  missing"))
            << port;
}

TEST_F(Dorvikctl, AHistoryThatCannotBeWrittenIsToldOnceAndTheWriteGoesOn) {
    StartSim();
    // A folder at the history's name makes writing it fail for root as well, which taking away
    // permissions would not.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("gem-history.log"));
    const CtlRun run = Ctl({"set", "1", "on"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(SimFlags()[0], 0x83);
    const std::string told = "could not write the history";
    // Fatal, because without a match find and rfind both give npos and the next check would pass.
    // When the first and last matches are at the same place, the text occurs exactly once, though
    // a set has several entries to record.
    ASSERT_THAT(run.err, HasSubstr(told));
    EXPECT_EQ(run.err.find(told), run.err.rfind(told));
    EXPECT_THAT(run.err, HasSubstr(dir_.filePath("gem-history.log").toStdString()));
}

// One way for a command to fail: how the simulator behaves, what is run, and the status and text
// expected. PrintTo makes gtest show the case's name instead of the bytes of the struct.
struct Failure {
    const char* name;
    QStringList sim; // empty: no simulator, COM2 names a missing device
    QStringList args;
    int status;
    const char* err;
    bool sendsNothing; // refused before any frame went out
    friend void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }
};

class DorvikctlFailure : public Dorvikctl, public ::testing::WithParamInterface<Failure> {};

// The same failures with --json: stdout holds one object with the status the
// run ends in, its name, and what was told on stderr; the status is the same.
TEST_P(DorvikctlFailure, WithJsonPrintsOneObjectOfItsOutcome) {
    static const std::map<int, QString> results{{1, "wrong-use"},   {2, "no-port"},
                                                {3, "no-converter"}, {4, "no-module"},
                                                {5, "not-held"},    {6, "disconnected"}};
    const Failure& f = GetParam();
    if (!f.sim.isEmpty())
        StartSim(f.sim == QStringList{"-"} ? QStringList{} : f.sim);
    const CtlRun run = Ctl(QStringList{"--json"} + f.args);
    EXPECT_EQ(run.status, f.status) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    const QJsonObject outcome = JsonObject(run.out);
    EXPECT_EQ(outcome.value("status").toInt(-1), f.status) << run.out;
    EXPECT_EQ(outcome.value("result").toString(), results.at(f.status)) << run.out;
    EXPECT_THAT(outcome.value("messages").toVariant().toStringList().join('\n').toStdString(),
                HasSubstr(f.err));
    if (f.status == 5) // what the module holds instead
        EXPECT_EQ(outcome.value("after").toArray(), (QJsonArray{129, 64, 0, 0, 0}));
}

TEST_P(DorvikctlFailure, EndsWithItsStatusAndSaysWhatToTry) {
    const Failure& f = GetParam();
    // An empty list already means no simulator, so a lone "-" asks for one without options and is
    // replaced here by an empty list.
    if (!f.sim.isEmpty())
        StartSim(f.sim == QStringList{"-"} ? QStringList{} : f.sim);
    const CtlRun run = Ctl(f.args);
    EXPECT_EQ(run.status, f.status) << run.err;
    EXPECT_THAT(run.err, HasSubstr(f.err));
    // Status 5 is a write that went out but did not hold. The output still has its "after" line,
    // with the old 81, and the history ends with the write's mismatch.
    if (f.status == 5) { // what the module holds instead, and the outcome recorded
        EXPECT_THAT(run.out, HasSubstr("after:  81 40 00 00 00\n"));
        EXPECT_THAT(History(), ElementsAre(StartsWith("read\t"), HasSubstr("\tmismatch")));
    } else {
        EXPECT_THAT(run.out, Not(HasSubstr("after:")));
    }
    // The expression covers the whole of stderr, so a wrong command line gives one message and the
    // hint, and nothing more.
    if (f.status == 1) { // one line naming it, and where to look
        EXPECT_THAT(run.err, MatchesRegex("dorvikctl: [^\n]+\nTry 'dorvikctl --help'.\n"));
    }
    // Cases without a simulator have no frames to look at, and Sent would go through a null
    // pointer.
    if (sim_ && f.sendsNothing) {
        EXPECT_THAT(Sent(), IsEmpty());
    }
    // None of the failures may change the module, and that includes the write the simulator
    // ignores.
    if (sim_) { // the module's flags are as they were
        EXPECT_EQ(SimFlags(), (std::array<std::uint8_t, 5>{0x81, 0x40, 0, 0, 0}));
    }
}

// Marks the cases that are about the command line: the simulator is there and works, so the
// refusal cannot come from the port.
const QStringList DefaultSim{"-"};

INSTANTIATE_TEST_SUITE_P(
    Status, DorvikctlFailure,
    ::testing::Values(
        Failure{
            "NoConverter", {"--no-echo"}, {"read"}, 3, "no bus converter answers on COM2", false},
        Failure{"NoModule", {"--silent"}, {"read"}, 4, "no module answered", false},
        Failure{"WrongService", {"--wrong-service"}, {"read"}, 4, "another service", false},
        Failure{"WriteNotHeld",
                {"--ignore-writes"},
                {"set", "1", "on"},
                5,
                "holds 81 40 00 00 instead of 83 40 00 00",
                false},
        Failure{"NoComDevice", {}, {"read"}, 2, "DORVIK_COM2", true},
        Failure{"NoDevicePath",
                {},
                {"--port", "/dev/dorvik-no-such-tty", "read"},
                2,
                "no such device",
                true},
        Failure{"UnknownCommand", DefaultSim, {"frobnicate"}, 1, "unknown command", true},
        Failure{"NoCommand", DefaultSim, {}, 1, "no command", true},
        Failure{"UnknownPort", DefaultSim, {"--port", "COM9", "read"}, 1, "unknown port", true},
        Failure{"UnknownPortAfterEquals", DefaultSim, {"--port=COM9", "read"}, 1, "\"COM9\"", true},
        Failure{"UnknownPortAfterP", DefaultSim, {"read", "-p", "COM9"}, 1, "\"COM9\"", true},
        Failure{"PortWithoutValue", DefaultSim, {"read", "--port"}, 1, "'--port'", true},
        Failure{"UnknownOption", DefaultSim, {"read", "--verbose"}, 1, "'--verbose'", true},
        Failure{"RowWithoutFlag", DefaultSim, {"set", "40", "on"}, 1, "row 40 has no flag", true},
        Failure{"RowNotWritten", DefaultSim, {"set", "32", "on"}, 1, "cannot be written", true},
        Failure{
            "UnknownRowName", DefaultSim, {"set", "no such row", "on"}, 1, "no row is named", true},
        Failure{"OnOrOffOnly", DefaultSim, {"set", "1", "maybe"}, 1, "set ROW on|off", true},
        Failure{"ThreeBytes", DefaultSim, {"write", "81 40 00"}, 1, "not four flag bytes", true},
        Failure{"RestoreNeedsAnEntry", DefaultSim, {"restore"}, 1, "restore N", true},
        Failure{"RestoreWithoutHistory",
                DefaultSim,
                {"restore", "1", "--yes"},
                1,
                "the history has 0 entries",
                true},
        Failure{"YesGoesWithRestoreAndUndo", DefaultSim, {"read", "--yes"}, 1, "--yes", true},
        Failure{
            "AnyPortGoesWithRestore", DefaultSim, {"undo", "--any-port"}, 1, "--any-port", true},
        Failure{"NotASerialDevice",
                {},
                {"--port", "/dev/null", "read"},
                2,
                "/dev/null: not a serial device",
                true},
        Failure{"NotASerialDeviceAfterEquals",
                {},
                {"read", "--port=/dev/null"},
                2,
                "/dev/null: not a serial device",
                true},
        Failure{"RestoreEntryZero", DefaultSim, {"restore", "0"}, 1, "not a history entry", true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Milliseconds from each answer in gemsim's log to the request after it.
std::vector<int> GapsAfterAnswers(const QStringList& log) {
    const auto msOf = [](const QString& line) {
        const QTime t = QTime::fromString(line.section(' ', 0, 0), "HH:mm:ss.zzz");
        return t.msecsSinceStartOfDay();
    };
    std::vector<int> gaps;
    int answerAt = -1;
    for (const QString& line : log) {
        const QString direction = line.section(' ', 1, 1);
        if (direction == "TX") {
            answerAt = msOf(line);
        } else if (direction == "RX" && answerAt >= 0) {
            gaps.push_back(msOf(line) - answerAt);
            answerAt = -1;
        }
    }
    return gaps;
}

} // namespace

// A module that ignores a request coming sooner than 55 ms after its answer:
// every command still works, and no request came too soon.
TEST_F(Dorvikctl, ReadSetRestoreAndUndoKeepTheGapAModuleNeedsAfterItsAnswer) {
    StartSim({"--min-gap", "55"});
    for (const QStringList& args : {QStringList{"read"}, QStringList{"set", "1", "on"},
                                    QStringList{"restore", "1", "--yes"},
                                    QStringList{"undo", "--yes"}}) {
        const CtlRun run = Ctl(args);
        EXPECT_EQ(run.status, 0) << args.join(' ').toStdString() << ": " << run.err;
    }
    EXPECT_EQ(SimFlags(), (Flags5{0x83, 0x40, 0, 0, 0})); // restore 81, undo back to 83
    const QStringList log = sim_->LogLines();
    EXPECT_THAT(log.join('\n').toStdString(), Not(HasSubstr("ignored")));
    const std::vector<int> gaps = GapsAfterAnswers(log);
    // Within the runs (read 2, the others 4 each) and from one run to the next (3).
    EXPECT_THAT(gaps, SizeIs(17u));
    for (int gap : gaps)
        EXPECT_GE(gap, 55);
}

// The fallback to the window's 100 ms poll cycle, by option and by variable:
// a request waits for a tick, and its answer for the next one.
TEST_F(Dorvikctl, PollCycleOptionAndVariableExchangeOnTheHundredMillisecondCycle) {
    StartSim({"--min-gap", "55"});
    const struct {
        QStringList args;
        QStringList env;
    } cases[] = {{{"--poll-cycle", "read"}, {}}, {{"read"}, {"DORVIKCTL_POLL_CYCLE=1"}}};
    for (const auto& c : cases) {
        const int from = sim_->LogLines().size();
        const CtlRun run = Ctl(c.args, c.env);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<int> gaps = GapsAfterAnswers(sim_->LogLines().mid(from));
        EXPECT_THAT(gaps, SizeIs(2u)); // start, read, stop
        for (int gap : gaps)
            EXPECT_GE(gap, 100) << c.args.join(' ').toStdString();
    }
    // "0" asks for nothing.
    EXPECT_EQ(Ctl({"read"}, {"DORVIKCTL_POLL_CYCLE=0"}).status, 0);
}

// A module that needs a longer pause than 55 ms answers the start, then
// nothing: the message names the fallback, which works.
TEST_F(Dorvikctl, AModuleThatNeedsLongerPausesIsToldToTryThePollCycle) {
    StartSim({"--min-gap", "80"});
    const CtlRun fast = Ctl({"read"});
    EXPECT_EQ(fast.status, 4);
    EXPECT_THAT(fast.err, AllOf(HasSubstr("answered at first, but not while reading the flags"),
                                HasSubstr("--poll-cycle")));
    const CtlRun slow = Ctl({"--poll-cycle", "read"});
    EXPECT_EQ(slow.status, 0) << slow.err;
}

// A test client that does not wait: its request is echoed, never answered,
// and the log says why.
TEST_F(Dorvikctl, GemsimIgnoresAndLogsARequestTooSoonAfterItsAnswer) {
    GemSimProcess& sim = StartSim({"--min-gap", "55"});
    const int fd = ::open(sim.PtyPath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(fd, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &raw), 0);
    const auto exchange = [&](const std::vector<std::uint8_t>& frame, size_t expected) {
        EXPECT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        std::vector<std::uint8_t> in;
        QElapsedTimer waited;
        waited.start();
        // The echo and the answer, or the echo alone once 300 ms have passed.
        while (in.size() < expected && waited.elapsed() < 300) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                std::uint8_t buffer[64];
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0)
                    in.insert(in.end(), buffer, buffer + n);
            }
        }
        return in.size();
    };
    const std::vector<std::uint8_t> start{0x44, 0x52, 0xF0, 0x10, 0x96};
    EXPECT_EQ(exchange(start, 10), 10u);          // echo and answer
    EXPECT_EQ(exchange(start, 10), start.size()); // at once: the echo alone
    ::close(fd);
    const QString log = sim.LogLines().join('\n');
    EXPECT_THAT(log.toStdString(),
                MatchesRegex(".*RX 44 52 F0 10 96\n[0-9:.]+ ignored: the request came [0-9]+ ms "
                             "after the last answer, sooner than --min-gap 55"));
}
