// A session recorded with dorvikctl --capture against gemsim, then played back
// by gemsim --replay --replay-strict to the same command: the same output,
// exit status and history, and nothing unmatched.
#include "tests/common/GemSimProcess.h"
#include "tests/dorvikctl/RunDorvikctl.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// A folder with a copy of dorvikctl, where its gem.dat and history live.
class ToolFolder {
public:
    ToolFolder() {
        program_ = dir_.filePath("dorvikctl");
        EXPECT_TRUE(QFile::copy(QStringLiteral(DORVIK_DORVIKCTL_PATH), program_));
        QFile::setPermissions(program_, QFile::permissions(program_) | QFileDevice::ExeOwner);
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }

    CtlRun Run(const GemSimProcess& sim, const QStringList& args) const {
        return RunDorvikctl(program_, QDir(dir_.path()), sim.PtyPath(), args);
    }

    // The history's lines without their time stamps, devices and runs.
    std::vector<std::string> History() const {
        QFile f(dir_.filePath("gem-history.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        std::vector<std::string> lines;
        for (const QByteArray& line : f.readAll().split('\n')) {
            QStringList fields = QString::fromLatin1(line).trimmed().split('\t');
            fields.removeIf([](const QString& field) { return field.startsWith("run "); });
            if (fields.size() >= 4)
                lines.push_back((fields[1] + "\t" + fields.mid(3).join('\t')).toStdString());
        }
        return lines;
    }

private:
    QTemporaryDir dir_;
    QString program_;
};

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct RoundTrip {
    const char* name;
    QStringList sim;                 // gemsim's options while recording
    std::vector<QStringList> before; // commands run first, not recorded (the history they leave
                                     // is the replay's too)
    QStringList command;
    int status;
    friend void PrintTo(const RoundTrip& r, std::ostream* os) { *os << r.name; }
};

class CaptureReplay : public ::testing::TestWithParam<RoundTrip> {};

} // namespace

TEST_P(CaptureReplay, TheReplayGivesTheSameOutputStatusAndHistory) {
    const RoundTrip& r = GetParam();
    ToolFolder recorded;
    ToolFolder replayed;
    const QString capture = recorded.Path("session.capture");
    CtlRun original;
    {
        GemSimProcess sim(QStringLiteral(DORVIK_GEMSIM_PATH));
        ASSERT_TRUE(sim.Start(r.sim)) << sim.Error().toStdString();
        for (const QStringList& command : r.before)
            ASSERT_EQ(recorded.Run(sim, command).status, 0);
        // The replay starts from the history as it stood before the recorded command.
        if (!r.before.empty())
            ASSERT_TRUE(
                QFile::copy(recorded.Path("gem-history.log"), replayed.Path("gem-history.log")));
        original = recorded.Run(sim, QStringList{"--capture", capture} + r.command);
    }
    EXPECT_EQ(original.status, r.status) << original.err;
    const QByteArray text = ReadFile(capture);
    ASSERT_TRUE(text.startsWith("# dorvik-capture 1\n# port COM2 /dev/")) << text.toStdString();
    EXPECT_THAT(
        text.toStdString(),
        MatchesRegex("# dorvik-capture 1\n# port COM2 [^ ]+ 10400 8N1\n"
                     "# started [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\\.[0-9]{3}[+-][0-9:]{5}\n"
                     "(([0-9]+\\.[0-9]{6} [TR]( [0-9A-F]{2})+|# [^\n]*)\n)*"));

    GemSimProcess player(QStringLiteral(DORVIK_GEMSIM_PATH));
    ASSERT_TRUE(player.Start({"--replay", capture, "--replay-strict"}))
        << player.Error().toStdString();
    const CtlRun again = replayed.Run(player, r.command);
    EXPECT_EQ(again.status, original.status) << again.err;
    EXPECT_EQ(again.out, original.out);
    EXPECT_EQ(replayed.History(), recorded.History());
    EXPECT_EQ(player.Stop(), 0) << player.ErrorOutput().toStdString();
    EXPECT_THAT(player.ErrorOutput().toStdString(), HasSubstr(", 0 not in it\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Session, CaptureReplay,
    ::testing::Values(
        RoundTrip{"Read", {}, {}, {"read"}, 0},
        RoundTrip{"SetRowOn", {}, {}, {"set", "1", "on"}, 0},
        // The replay's pseudo-terminal need not have the recorded one's name, so the entry
        // read at the recording is taken with --any-port, as at a desk replaying a workshop's.
        RoundTrip{"RestoreAnEntry",
                  {},
                  {{"set", "1", "on"}, {"set", "2", "on"}},
                  {"restore", "3", "--yes", "--any-port"},
                  0},
        RoundTrip{"NoConverter", {"--no-echo"}, {}, {"read"}, 3},
        RoundTrip{"NoModule", {"--silent"}, {}, {"read"}, 4},
        RoundTrip{"WrongService", {"--wrong-service"}, {}, {"read"}, 4},
        // The write lands and only its answer is lost: the read-back shows it.
        RoundTrip{"WriteAnswerLost", {"--drop-write-answer"}, {}, {"set", "1", "on"}, 0},
        RoundTrip{"WriteIgnored", {"--ignore-writes"}, {}, {"set", "1", "on"}, 5},
        RoundTrip{"LineNoise", {"--line-noise", "1000"}, {}, {"read"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A request the capture never saw is answered with its echo only, counted,
// and makes a strict replay fail, naming it.
TEST(CaptureReplayStrict, ARequestNotRecordedFailsTheStrictReplayAndIsNamed) {
    ToolFolder recorded;
    const QString capture = recorded.Path("read.capture");
    {
        GemSimProcess sim(QStringLiteral(DORVIK_GEMSIM_PATH));
        ASSERT_TRUE(sim.Start());
        ASSERT_EQ(recorded.Run(sim, {"--capture", capture, "read"}).status, 0);
    }
    ToolFolder replayed;
    GemSimProcess player(QStringLiteral(DORVIK_GEMSIM_PATH));
    ASSERT_TRUE(player.Start({"--replay", capture, "--replay-strict"}));
    const CtlRun run = replayed.Run(player, {"set", "1", "on"});
    EXPECT_EQ(run.status, 4) << run.err; // the write gets its echo, no answer
    EXPECT_EQ(player.Stop(), 1);
    EXPECT_THAT(player.ErrorOutput().toStdString(),
                HasSubstr("not in the capture (seen 1 time): A4 52 F0 B1 01 55 83 40 00 00"));
}

TEST(CaptureReplayStrict, ABadLineIsRefusedAtStartWithItsNumber) {
    ToolFolder folder;
    const QString capture = folder.Path("bad.capture");
    QFile f(capture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# dorvik-capture 1\n0.000000 T 44 52 F0 10 96\n0.01 R 44 52 F0 1\n");
    f.close();
    QProcess gemsim;
    gemsim.start(QStringLiteral(DORVIK_GEMSIM_PATH), {"--replay", capture});
    ASSERT_TRUE(gemsim.waitForFinished(5000));
    EXPECT_EQ(gemsim.exitCode(), 2);
    EXPECT_EQ(gemsim.readAllStandardOutput(), "");
    EXPECT_THAT(gemsim.readAllStandardError().toStdString(),
                HasSubstr("line 3: \"1\" is not a byte in hex (two digits)"));
}

// A capture that cannot be written is told once; the exchange goes on.
TEST(CaptureFailure, ACaptureThatCannotBeWrittenIsToldOnceAndTheReadGoesOn) {
    ToolFolder folder;
    ASSERT_TRUE(QDir(folder.Path("")).mkdir("a-folder"));
    GemSimProcess sim(QStringLiteral(DORVIK_GEMSIM_PATH));
    ASSERT_TRUE(sim.Start());
    const CtlRun run = folder.Run(sim, {"--capture", folder.Path("a-folder"), "read"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("flags: 81 40 00 00 00\n"));
    const std::string told = "could not write the capture " + folder.Path("a-folder").toStdString();
    ASSERT_THAT(run.err, HasSubstr(told));
    EXPECT_EQ(run.err.find(told), run.err.rfind(told));
}

// A capture of `set 1 on` with the write's echo and answer cut out: played
// back, the write never comes back from the bus. It is read back all the same,
// as the window does, and the module tells whether it landed.
TEST(CaptureReplayNoEcho, AWriteWhoseEchoNeverCameIsReadBackAndJudgedByTheModule) {
    struct Case {
        const char* name;
        QStringList sim;
        int status;
        std::string told;
        std::string outcome;
    } cases[] = {
        {"landed", {}, 0, "the module holds the new flags; its answer was lost.", "ok (answer lost)"},
        {"kept", {"--ignore-writes"}, 3,
         "the request for writing the flags never came back from the bus, and the module still "
         "holds 81 40 00 00: the write did not land. Try again.",
         "no echo"},
    };
    for (const Case& c : cases) {
        ToolFolder recorded;
        const QString capture = recorded.Path("set.capture");
        {
            GemSimProcess sim(QStringLiteral(DORVIK_GEMSIM_PATH));
            ASSERT_TRUE(sim.Start(c.sim)) << c.name;
            ASSERT_EQ(recorded.Run(sim, {"--capture", capture, "set", "1", "on"}).status,
                      c.sim.isEmpty() ? 0 : 5)
                << c.name;
        }
        // Every line read after the write request, up to the next request, goes.
        QByteArray cut;
        bool afterWrite = false;
        for (const QByteArray& line : ReadFile(capture).split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() > 1 && words[1] == "T")
                afterWrite = line.contains(" T A4 52 F0 B1 01 55 ");
            else if (afterWrite && words.size() > 1 && words[1] == "R")
                continue;
            cut += line + '\n';
        }
        QFile out(capture);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(cut);
        out.close();

        ToolFolder replayed;
        GemSimProcess player(QStringLiteral(DORVIK_GEMSIM_PATH));
        ASSERT_TRUE(player.Start({"--replay", capture})) << c.name;
        const CtlRun run = replayed.Run(player, {"set", "1", "on"});
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.told)) << c.name;
        const std::vector<std::string> history = replayed.History();
        ASSERT_GE(history.size(), 2u) << c.name; // the read, the write (and a read-back that differs)
        EXPECT_THAT(history[1], ::testing::EndsWith("\t" + c.outcome)) << c.name;
    }
}
