// Each tool answers -h/--help and --version on stdout with status 0, takes an
// option's value after "=" and after its short form, and tells a wrong use in
// two lines on stderr with status 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A status of -1 means that the tool crashed or did not finish in time, and so matches neither 0
// nor 1.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun run(const QString& program, const QStringList& args) {
    QTemporaryDir runtime; // traceview's socket, away from a viewer of the user's
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    // Relative paths resolve in the temporary folder, which is removed when this function returns.
    process.setWorkingDirectory(runtime.path());
    process.start(QStringLiteral(DORVIK_BIN_DIR "/") + program, args);
    ToolRun result;
    // A tool that hangs is killed after 10 seconds and waited for, so that it is gone before the
    // QProcess is destroyed. The result goes back untouched, with status -1 and no output.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // The exit code means something only after a normal exit; a crash is reported as -1.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

const QStringList Tools{"dorvikctl", "gemsim", "traceview", "mapgen"};

TEST(ToolCommandLine, HelpAndVersionGoToStdoutWithStatus0) {
    for (const QString& tool : Tools) {
        for (const char* help : {"-h", "--help"}) {
            const ToolRun r = run(tool, {help});
            EXPECT_EQ(r.status, 0) << tool.toStdString() << " " << help;
            // The space after the name makes the match end there, so a longer name with the same
            // beginning does not pass.
            EXPECT_THAT(r.out, StartsWith("Usage: " + tool.toStdString() + " "));
            EXPECT_THAT(r.out, HasSubstr("--version"));
            EXPECT_EQ(r.err, "");
        }
        const ToolRun r = run(tool, {"--version"});
        EXPECT_EQ(r.status, 0) << tool.toStdString();
        EXPECT_EQ(r.out, tool.toStdString() + " " DORVIK_VERSION "\n");
        EXPECT_EQ(r.err, "");
    }
}

// One wrong call and the complaint expected for it.
struct WrongUse {
    const char* tool;
    QStringList args;
    const char* what; // the first line, after "<tool>: "
};

TEST(ToolCommandLine, AWrongUseIsOneLineAndWhereToLookWithStatus1) {
    const WrongUse cases[] = {
        {"dorvikctl", {"read", "--bogus"}, "unknown option '--bogus'"},
        {"dorvikctl", {"read", "--port"}, "missing value after '--port'"},
        {"dorvikctl", {}, "no command given"},
        {"gemsim", {"-x"}, "unknown option '-x'"},
        {"gemsim", {"--silent=yes"}, "unexpected value after '--silent'"},
        {"gemsim", {"stray"}, "unexpected argument 'stray'"},
        // The values came through: "=" and the short form both give --reply-delay.
        {"gemsim", {"--reply-delay=70000"}, "bad value for --reply-delay: 70000"},
        {"gemsim", {"-d", "x"}, "bad value for --reply-delay: x"},
        {"gemsim", {"--seed=5", "--replay-strict"}, "--replay-strict goes with --replay FILE"},
        {"traceview", {"--keep=0"}, "--keep takes a number of records from 1 up, not '0'"},
        {"traceview", {"-k", "many"}, "--keep takes a number of records from 1 up, not 'many'"},
        {"traceview", {"-p", "--keep", "5"}, "--keep is for the window; --print keeps nothing"},
        {"mapgen", {}, "no executable given"},
        {"mapgen", {"--map=x", "a.out"}, "unknown option '--map'"},
        {"mapgen", {"a.out", "a.map", "more"}, "unexpected argument 'more'"},
    };
    // Both streams are compared whole, so extra output of any kind fails. For gemsim with -x,
    // standard error must be "gemsim: unknown option '-x'", a line break, "Try 'gemsim --help'."
    // and a last line break, with nothing on standard output.
    for (const WrongUse& c : cases) {
        const ToolRun r = run(c.tool, c.args);
        const std::string tool = c.tool;
        EXPECT_EQ(r.status, 1) << tool << " " << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, tool + ": " + c.what + "\nTry '" + tool + " --help'.\n");
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
