// End to end: the probe program traces, the viewer's --print mode shows what
// arrived, and the map the build wrote places every call.
#include "platform/trace/TraceWindow.h"
#include "tests/common/TraceCatcher.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs the viewer and the probe as real child processes and judges them by exit codes, printed
// lines and the socket file on disk. Each test creates its runtime folder before it starts a
// process, so that the programs meet at a socket of that test. A Viewer must report started before
// records are sent, and its lines are read only after it has been stopped.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        // For the last piece at is npos, and npos - from still covers the rest of the string.
        // Empty cells are kept: "a,,b" gives three pieces.
        out.push_back(s.substr(from, at - from));
        if (at == std::string::npos)
            return out;
        from = at + 1;
    }
}

// One viewer process in --print mode, ended with the object. A constructor cannot use ASSERT, so
// each test checks started itself.
class Viewer {
public:
    Viewer() {
        process.setProgram(TRACEVIEW_PATH);
        process.setArguments({"--print"});
        process.start();
        // Blocks until the viewer announces its socket, so no record is sent too early. Reading
        // that line here also keeps it out of StopAndReadLines.
        started = process.waitForReadyRead(60000) && process.readLine().startsWith("listening at ");
    }
    // Covers a test that an ASSERT ended early; after StopAndReadLines the process is normally
    // gone and nothing happens.
    ~Viewer() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(10000);
        }
    }
    // Stops the viewer and returns every line it printed.
    std::vector<std::string> StopAndReadLines() {
        // The closing count comes only when the viewer ends, so the output is read after the wait.
        process.terminate();
        process.waitForFinished(10000);
        std::vector<std::string> lines;
        for (const QByteArray& l : process.readAllStandardOutput().split('\n'))
            if (!l.isEmpty())
                lines.push_back(l.toStdString());
        return lines;
    }
    QProcess process;
    bool started = false;
};

int runProbe() {
    QProcess probe;
    probe.start(TRACE_PROBE_PATH, {});
    // False both when the probe cannot start and when it runs too long; either way, as after a
    // crash, the result is -1.
    if (!probe.waitForFinished(120000))
        return -1;
    return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
}

TEST(ViewerEndToEnd, EveryTraceCallOfTheProbeArrivesAtItsSymbolFileAndLine) {
    ScopedTraceRuntimeDir runtimeDir;
    Viewer viewer;
    ASSERT_TRUE(viewer.started);
    ASSERT_EQ(runProbe(), 0);
    const auto lines = viewer.StopAndReadLines();

    ASSERT_EQ(lines.size(), 11u) << "ten records and the closing count";
    EXPECT_EQ(lines.back(), "malformed records: 0");
    std::set<int> seenLines;
    // Leaves out the closing count. Writing i + 1 < size avoids the wrap of size() - 1 on an empty
    // vector.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        // time, wParam, offset, unit:line, level, symbol, text
        const auto f = split(lines[i], '\t');
        ASSERT_EQ(f.size(), 7u) << lines[i];
        const auto text = split(f[6], '|');
        ASSERT_EQ(text.size(), 2u) << lines[i];
        // The compiler may rename a specialised copy ("[clone .isra.0]").
        EXPECT_EQ(f[5].rfind(text[0], 0), 0u) << lines[i];
        // The probe's text is "symbol|line", so a text ending in "|12" must arrive as
        // "TraceProbe.cpp:12".
        EXPECT_EQ(f[3], "TraceProbe.cpp:" + text[1]) << lines[i];
        EXPECT_EQ(f[4], "1");
        EXPECT_EQ(f[1], "0");
        EXPECT_EQ(f[0].size(), 24u) << "UTC time " << f[0];
        seenLines.insert(std::stoi(text[1]));
    }
    EXPECT_EQ(seenLines.size(), 9u) << "every call site, the loop's twice";
}

TEST(ViewerEndToEnd, NoViewerThenAViewerStartedLater) {
    ScopedTraceRuntimeDir runtimeDir;
    ASSERT_EQ(runProbe(), 0) << "no viewer: the program runs through";
    Viewer viewer;
    ASSERT_TRUE(viewer.started);
    ASSERT_EQ(runProbe(), 0);
    // Still ten records and the count: nothing from the run without a viewer turns up later.
    EXPECT_EQ(viewer.StopAndReadLines().size(), 11u);
}

TEST(ViewerEndToEnd, MalformedRecordsAreCountedAndTheViewerGoesOn) {
    ScopedTraceRuntimeDir runtimeDir;
    Viewer viewer;
    ASSERT_TRUE(viewer.started);
    // ASSERT returns from this lambda only, so the test itself goes on after a failed send.
    auto send = [](std::vector<std::uint8_t> bytes) {
        platform::TraceWindow window = platform::TraceWindow::Find();
        ASSERT_TRUE(window.IsValid());
        window.SendCopyData(0, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    };
    // 29 header bytes, then "L" and "T" with their NULs: 33 bytes in all, the length stored in
    // byte 0. Each bad record below is this one with one rule broken.
    std::vector<std::uint8_t> good(29, 0);
    good.insert(good.end(), {'L', 0, 'T', 0});
    good[0] = static_cast<std::uint8_t>(good.size());
    good[28] = 1;

    auto wrongLength = good;
    wrongLength[0] = 200;
    auto noNulAtAll = good;
    // Bytes 30 and 32 are the two NULs, after 'L' at 29 and 'T' at 31.
    noNulAtAll[30] = 'x';
    noNulAtAll[32] = 'y';
    auto trailing = good;
    trailing.push_back('z');
    // The stored length follows to 34, so only the byte after the second NUL is wrong.
    trailing[0] = static_cast<std::uint8_t>(trailing.size());

    send({1, 2, 3, 4, 5});
    send(wrongLength);
    send(noNulAtAll);
    send(trailing);
    send({});
    // Sent last, to show that five bad records did not stop the viewer.
    send(good);
    const auto lines = viewer.StopAndReadLines();
    ASSERT_EQ(lines.size(), 7u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lines[i].rfind("malformed record " + std::to_string(i + 1) + ": ", 0), 0u)
            << lines[i];
    // The zero header gives offset 00000000, and a location without a file name gives an empty
    // name before ":0".
    EXPECT_NE(lines[5].find("\t00000000\t:0\t1\tL\tT"), std::string::npos) << lines[5];
    EXPECT_EQ(lines[6], "malformed records: 5");
}

TEST(ViewerEndToEnd, RefusesASecondViewerAndReplacesAStaleSocket) {
    ScopedTraceRuntimeDir runtimeDir;
    {
        Viewer first;
        ASSERT_TRUE(first.started);
        QProcess second;
        second.start(TRACEVIEW_PATH, {"--print"});
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_NE(second.readAllStandardError().indexOf("another trace viewer"), -1);
        first.process.kill(); // leaves its socket file behind
        // The process must be gone before the next viewer tries the path, or it would count as a
        // running one.
        first.process.waitForFinished(10000);
    }
    ASSERT_TRUE(std::filesystem::exists(platform::TraceSocketPath()));
    Viewer next;
    EXPECT_TRUE(next.started) << "the stale socket of a viewer that died is replaced";
}

TEST(ViewerEndToEnd, AStoppedViewerHoldsTheProgramForOneRecordOnly) {
    ScopedTraceRuntimeDir runtimeDir;
    Viewer viewer;
    ASSERT_TRUE(viewer.started);
    const auto pid = static_cast<pid_t>(viewer.process.processId());
    // A stopped process keeps its listening socket, so the probe can still connect but gets no
    // answer.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    EXPECT_EQ(runProbe(), 0) << "the first record times out, the other nine wait for nothing";
    // Needed before the second run, and before the stop at the end: a stopped process does not
    // handle SIGTERM until it is continued.
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_EQ(runProbe(), 0) << "a new program tries the viewer, which answers again";
    const auto lines = viewer.StopAndReadLines();
    EXPECT_EQ(lines.size(), 1u + 10 + 1)
        << "the record that timed out, the second run's ten and the closing count";
}

// A socket file left behind: nobody listens on it.
void makeStaleSocket(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // bind creates the file, and closing the descriptor does not remove it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
}

TEST(ViewerEndToEnd, RefusesAndLeavesAloneWhatIsNotItsOwnSocket) {
    ScopedTraceRuntimeDir runtimeDir;
    const std::string path = platform::TraceSocketPath();
    const std::string aside = runtimeDir.Path() + "/elsewhere";
    const struct {
        // Names the case and is also the wording expected in the viewer's message, "<path> is
        // <what>".
        const char* what;
        bool needsRoot;
        std::function<void()> make;
    } cases[] = {
        {"a directory", false, [&] { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }},
        {"a symbolic link", false,
         [&] {
             makeStaleSocket(aside);
             // The link leads to a stale socket, which would be replaced if it stood at the path
             // itself, so the refusal must come from the link.
             ASSERT_EQ(::symlink(aside.c_str(), path.c_str()), 0);
         }},
        {"a socket of another user (uid 65534)", true,
         [&] {
             makeStaleSocket(path);
             ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "not run without root: " << c.what << "\n";
            continue;
        }
        c.make();
        struct stat before {};
        // lstat describes the link itself, where stat would follow it to the socket.
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);

        QProcess viewer;
        viewer.start(TRACEVIEW_PATH, {"--print"});
        ASSERT_TRUE(viewer.waitForFinished(10000));
        EXPECT_EQ(viewer.exitCode(), 1);
        const std::string message = viewer.readAllStandardError().toStdString();
        EXPECT_NE(message.find(path + " is " + c.what), std::string::npos) << message;
        EXPECT_NE(message.find("XDG_RUNTIME_DIR"), std::string::npos) << message;

        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << "left in place";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        // Clears the path for the next case. remove deletes a link and not its target, and a
        // missing file is no error.
        std::filesystem::remove(path);
        std::filesystem::remove(aside);
    }
}

} // namespace

namespace {

// The window ends on SIGTERM, SIGINT and SIGHUP as on a close: its socket goes,
// and a viewer started next finds no stale file.
TEST(ViewerEndToEnd, TheWindowRemovesItsSocketOnATerminatingSignal) {
    ScopedTraceRuntimeDir runtimeDir;
    const std::string socket = platform::TraceSocketPath();
    // The rounds share one folder, so each starts at the path the window before it had to clear.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QProcess window;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        window.setProcessEnvironment(env);
        window.start(TRACEVIEW_PATH, {});
        ASSERT_TRUE(window.waitForStarted(10000));
        // At most 500 waits of 20 ms, about 10 seconds; waitForFinished serves as the pause.
        for (int i = 0; i < 500 && !std::filesystem::exists(socket); ++i)
            window.waitForFinished(20);
        ASSERT_TRUE(std::filesystem::exists(socket)) << "signal " << signal;
        ::kill(static_cast<pid_t>(window.processId()), signal);
        ASSERT_TRUE(window.waitForFinished(10000)) << "signal " << signal;
        // A signal left to its default action would be reported as CrashExit, so this shows that
        // the window handled it.
        EXPECT_EQ(window.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_FALSE(std::filesystem::exists(socket)) << "signal " << signal;
    }
}

} // namespace
