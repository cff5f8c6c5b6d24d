// dorvikctl when its converter is pulled out at each step of an exchange: a
// converter of the test's own on a pseudo-terminal answers like a GEM and
// closes its end when the chosen request arrives. The tool names the
// disconnection with a status of its own, never claims the converter works,
// records a write that may have landed as such, and does not wait out a time-out.
#include "tests/common/HangingConverter.h"
#include "tests/dorvikctl/RunDorvikctl.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = HangingConverter::Clock;
using ::testing::HasSubstr;
using ::testing::Not;

struct Step {
    std::string name;
    std::uint8_t service; // the request at which the converter goes
    bool echoFirst;
    QStringList args;
    int status;
    std::string told;                 // on stderr after the port's text
    std::vector<std::string> history; // each line's kind and the fields after its port
};

std::vector<std::string> HistoryOf(const QDir& Folder) {
    QFile f(Folder.filePath("gem-history.log"));
    std::vector<std::string> lines;
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() <= 3)
            continue;
        // The kind and what follows the port, less the run's name and the
        // blanks that a line written ahead keeps for its outcome.
        QByteArray kept = fields[1];
        for (const QByteArray& field : fields.mid(3))
            if (!field.startsWith("run "))
                kept += '\t' + field.trimmed();
        lines.push_back(kept.toStdString());
    }
    return lines;
}

// A copy of dorvikctl in Dir, which keeps its gem.dat and history; empty on failure.
QString CopyOfDorvikctl(const QTemporaryDir& Dir) {
    const QString program = Dir.filePath("dorvikctl");
    if (!Dir.isValid() || !QFile::copy(QStringLiteral(DORVIK_DORVIKCTL_PATH), program))
        return {};
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    return program;
}

// Each run: a copy of dorvikctl in a folder of its own (its gem.dat and
// history), and a converter that hangs up at the step's request.
class DorvikctlDisconnect : public ::testing::TestWithParam<Step> {
protected:
    void SetUp() override {
        program_ = CopyOfDorvikctl(dir_);
        ASSERT_FALSE(program_.isEmpty());
        converter_ = std::make_unique<HangingConverter>(GetParam().service, GetParam().echoFirst);
        ASSERT_FALSE(converter_->Path().empty());
    }

    CtlRun Run(const QStringList& Args) const {
        return RunDorvikctl(program_, QDir(dir_.path()),
                            QString::fromStdString(converter_->Path()), Args);
    }

    QTemporaryDir dir_;
    QString program_;
    std::unique_ptr<HangingConverter> converter_;
};

TEST_P(DorvikctlDisconnect, IsNamedAtOnceWithItsOwnStatus) {
    const Step& step = GetParam();
    const CtlRun run = Run(step.args);
    const Clock::time_point ended = Clock::now();

    EXPECT_EQ(run.status, step.status) << run.err;
    EXPECT_THAT(run.err, HasSubstr("dorvikctl: the converter on COM2 (" + converter_->Path() +
                                   ") was disconnected while " + step.told));
    EXPECT_EQ(run.err.find("was disconnected"), run.err.rfind("was disconnected")) << "told once";
    EXPECT_THAT(run.err, Not(HasSubstr("works")));
    EXPECT_THAT(run.err, Not(HasSubstr("no bus converter")));
    EXPECT_THAT(run.err, Not(HasSubstr("name it")));
    EXPECT_EQ(HistoryOf(QDir(dir_.path())), step.history);

    ASSERT_NE(converter_->HungUpAt(), Clock::time_point{});
    const auto toExit =
        std::chrono::duration_cast<std::chrono::milliseconds>(ended - converter_->HungUpAt());
    std::cout << "from the hang-up to the exit: " << toExit.count() << " ms\n";
    // One poll cycle, never a request's time-out (0.864 s).
    EXPECT_LT(toExit.count(), 864);
}

// With --json the same run ends in one object of its status; the stop's
// disconnection, told as the link is let go, is in its messages too.
TEST_P(DorvikctlDisconnect, WithJsonEndsInOneObjectOfItsStatus) {
    const Step& step = GetParam();
    const CtlRun run = Run(QStringList{"--json"} + step.args);
    EXPECT_EQ(run.status, step.status) << run.err;
    const QJsonObject outcome = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(outcome.value("status").toInt(-1), step.status) << run.out;
    EXPECT_EQ(outcome.value("result").toString(), step.status == 6 ? "disconnected" : "done")
        << run.out;
    EXPECT_THAT(outcome.value("messages").toVariant().toStringList().join('\n').toStdString(),
                HasSubstr("was disconnected while " + step.told));
    if (step.service == 0xB1)
        EXPECT_EQ(outcome.value("write").toString(), "disconnected") << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    AtEachStep, DorvikctlDisconnect,
    ::testing::Values(
        Step{"Start",
             0x10,
             false,
             {"read"},
             6,
             "starting diagnostic mode. Plug it back in and try again.",
             {}},
        Step{"Read",
             0x22,
             true,
             {"read"},
             6,
             "reading the flags. Plug it back in and try again.",
             {}},
        Step{"Write",
             0xB1,
             true,
             {"set", "1", "on"},
             6,
             "writing the flags. The write was sent before it went: may have reached the "
             "module: read the flags to see. Plug it back in, then `dorvikctl read`.",
             {"read\t01 02 03 04 05",
              "write\t01 02 03 04 -> 03 02 03 04\tdisconnected"}},
        Step{"Stop",
             0x20,
             false,
             {"read"},
             0,
             "stopping diagnostic mode. The module leaves it by itself once no keep-alive "
             "comes.",
             {"read\t01 02 03 04 05"}}),
    [](const auto& info) { return info.param.name; });

} // namespace
