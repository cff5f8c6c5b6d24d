// End to end: the probe program traces, the viewer's --print mode shows what
// arrived, and the map the build wrote places every call.
#include "platform/TraceWindow.h"
#include "tests/common/TraceCatcher.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <set>

namespace {

// Runs the probe and the viewer as separate processes and checks the lines the viewer prints. A
// test sets up the runtime folder first, so both processes start with it in place, then waits for
// the viewer to listen before anything is sent. Stopping the viewer makes it print its closing
// count, and only then is the output read and cut into cells.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        // Without a further separator the count is huge and substr takes the rest. Empty pieces
        // are kept: "a||b" cut at '|' gives "a", "" and "b", so cell positions never shift.
        out.push_back(s.substr(from, at - from));
        if (at == std::string::npos)
            return out;
        from = at + 1;
    }
}

class Viewer {
public:
    Viewer() {
        process.setProgram(TRACEVIEW_PATH);
        process.setArguments({"--print"});
        process.start();
        // Reading the greeting here also removes it from the output, so it is not among the lines
        // counted later. A timeout leaves started false, which the tests must check, as a
        // constructor cannot end a test.
        started = process.waitForReadyRead(10000) && process.readLine().startsWith("listening at ");
    }
    // Does nothing when the test has already stopped or killed the viewer; otherwise no viewer
    // outlives a test that ended early.
    ~Viewer() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(10000);
        }
    }
    // Stops the viewer and returns every line it printed.
    std::vector<std::string> StopAndReadLines() {
        process.terminate();
        process.waitForFinished(10000);
        std::vector<std::string> lines;
        // The final newline leaves an empty last piece, which would raise the line counts by one.
        for (const QByteArray& l : process.readAllStandardOutput().split('\n'))
            if (!l.isEmpty())
                lines.push_back(l.toStdString());
        return lines;
    }
    QProcess process;
    bool started = false;
};

// Returns the probe's exit code, or -1 when it did not start, crashed or ran longer than 30
// seconds.
int runProbe() {
    QProcess probe;
    probe.start(TRACE_PROBE_PATH, {});
    if (!probe.waitForFinished(30000))
        return -1;
    return probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
}

TEST(ViewerEndToEnd, EveryTraceCallOfTheProbeArrivesAtItsSymbolFileAndLine) {
    ScopedTraceRuntimeDir runtimeDir;
    Viewer viewer;
    ASSERT_TRUE(viewer.started);
    ASSERT_EQ(runProbe(), 0);
    const auto lines = viewer.StopAndReadLines();

    // The probe's calls: main 2, Method 2, FileLocal 1, TailPosition 2, InLoop 2, Templated 1, ten
    // in all.
    ASSERT_EQ(lines.size(), 11u) << "ten records and the closing count";
    EXPECT_EQ(lines.back(), "malformed records: 0");
    std::set<int> seenLines;
    // Stops one short of the end, as the last line is the count and has no cells.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        // time, wParam, offset, unit:line, level, symbol, text
        const auto f = split(lines[i], '\t');
        ASSERT_EQ(f.size(), 7u) << lines[i];
        const auto text = split(f[6], '|');
        ASSERT_EQ(text.size(), 2u) << lines[i];
        // The compiler may rename a specialised copy ("[clone .isra.0]").
        EXPECT_EQ(f[5].rfind(text[0], 0), 0u) << lines[i];
        EXPECT_EQ(f[3], "TraceProbe.cpp:" + text[1]) << lines[i];
        EXPECT_EQ(f[4], "1");
        EXPECT_EQ(f[1], "0");
        EXPECT_EQ(f[0].size(), 24u) << "UTC time " << f[0];
        seenLines.insert(std::stoi(text[1]));
    }
    // InLoop sends twice from one source line, and the set keeps that line once: ten records, nine
    // lines.
    EXPECT_EQ(seenLines.size(), 9u) << "every call site, the loop's twice";
}

TEST(ViewerEndToEnd, NoViewerThenAViewerStartedLater) {
    ScopedTraceRuntimeDir runtimeDir;
    ASSERT_EQ(runProbe(), 0) << "no viewer: the program runs through";
    Viewer viewer;
    ASSERT_TRUE(viewer.started);
    ASSERT_EQ(runProbe(), 0);
    // Eleven again, not twenty-one: the records of the first run are not delivered later.
    EXPECT_EQ(viewer.StopAndReadLines().size(), 11u);
}

TEST(ViewerEndToEnd, MalformedRecordsAreCountedAndTheViewerGoesOn) {
    ScopedTraceRuntimeDir runtimeDir;
    Viewer viewer;
    ASSERT_TRUE(viewer.started);
    // The viewer is another process, so sending from this thread cannot block it. A failed ASSERT
    // here leaves only the lambda, not the test.
    auto send = [](std::vector<std::uint8_t> bytes) {
        platform::TraceWindow window = platform::TraceWindow::Find();
        ASSERT_TRUE(window.IsValid());
        window.SendCopyData(0, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    };
    // 29 header bytes and "L", NUL, "T", NUL make 33; the NULs sit at 30 and 32, the places
    // overwritten below.
    std::vector<std::uint8_t> good(29, 0);
    good.insert(good.end(), {'L', 0, 'T', 0});
    good[0] = static_cast<std::uint8_t>(good.size());
    good[28] = 1;

    auto wrongLength = good;
    wrongLength[0] = 200;
    auto noNulAtAll = good;
    noNulAtAll[30] = 'x';
    noNulAtAll[32] = 'y';
    auto trailing = good;
    trailing.push_back('z');
    // Byte 0 is raised to 34 to match, so the byte after the last NUL is the only thing wrong.
    trailing[0] = static_cast<std::uint8_t>(trailing.size());

    send({1, 2, 3, 4, 5});
    send(wrongLength);
    send(noNulAtAll);
    send(trailing);
    send({});
    send(good);
    const auto lines = viewer.StopAndReadLines();
    ASSERT_EQ(lines.size(), 7u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lines[i].rfind("malformed record " + std::to_string(i + 1) + ": ", 0), 0u)
            << lines[i];
    // A location without a blank is all symbol: the file stays empty and the line is 0, hence
    // ":0". The time in front varies, so the line is searched, not compared whole.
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
        // A second viewer that went on listening would not end by itself and would fail here by
        // timeout.
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitCode(), 1);
        EXPECT_NE(second.readAllStandardError().indexOf("another trace viewer"), -1);
        first.process.kill(); // leaves its socket file behind
        // The first viewer must be gone before the next one starts, or that one would be refused
        // too.
        first.process.waitForFinished(10000);
    }
    // Makes sure a stale socket file is really there; without it the last check would prove
    // nothing.
    ASSERT_TRUE(std::filesystem::exists(platform::TraceSocketPath()));
    Viewer next;
    EXPECT_TRUE(next.started) << "the stale socket of a viewer that died is replaced";
}

} // namespace
