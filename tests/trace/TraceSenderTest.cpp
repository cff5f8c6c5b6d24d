// The sender in this very program, whose link map the build wrote beside it:
// records caught through the real socket, field by field.
#include "platform/os/Application.h"
#include "platform/widgets/MainForm.h"
#include "platform/os/ExitChain.h"
#include "platform/trace/TraceWindow.h"
#include "tests/common/DialogRecorder.h"
#include "tests/common/ManualClock.h"
#include "tests/common/SpecialFiles.h"
#include "tests/common/TraceCatcher.h"
#include "trace/Trace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Probes at namespace scope, so the map lists them under these names. Each
// returns the line of its Trace call.
[[gnu::noinline]] int SenderProbeHello(const std::string& msg) {
    // Holds the number of the line right below, so the two statements must stay next to each
    // other. The function is kept out of line so that the caller's address lies within this
    // symbol.
    const int line = __LINE__ + 1;
    Trace(msg);
    return line;
}

[[gnu::noinline]] std::pair<int, int> SenderProbeTwoLines() {
    const int first = __LINE__ + 1;
    Trace("first");
    const int second = __LINE__ + 1;
    Trace("second");
    return {first, second};
}

namespace {

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, as a value
// of 0x80 or more would otherwise reach the sign bit of an int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

// For example 01:02:03.004 gives ((60 + 2) * 60 + 3) * 1000 + 4 = 3,723,004.
long long millisOfDay(const platform::TSystemTime& t) {
    return ((t.wHour * 60LL + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

class TraceSenderTest : public ::testing::Test {
protected:
    // Starts the trace with the map of the running test program, so the probes can be looked up by
    // their real addresses.
    void SetUp() override { InitTrace(platform::ExeName(), CountingSender()); }
    // Clears the main form, since a test may have registered a widget on its own stack, and then
    // runs the exit chain, which frees the trace state for the next test.
    void TearDown() override {
        platform::SetMainForm(nullptr);
        platform::RunExitProcs();
    }
    // The stalled viewer's pause runs on this clock, moved by hand, and a
    // record is held no longer than the real bound.
    void UseManualClock() { InitTrace(platform::ExeName(), {.pauseClock = &clock}); }
    ScopedTraceRuntimeDir runtimeDir;
    // The sender works with a pointer to this clock. As a member it outlives TearDown, where the
    // sender ends.
    ManualClock clock;
};

TEST_F(TraceSenderTest, RecordLayoutFieldByField) {
    TraceCatcher catcher;
    ASSERT_TRUE(catcher.IsListening());
    platform::TSystemTime before, after;
    // The two readings enclose the call, so the record's time has to lie between them.
    platform::GetSystemTime(&before);
    const int line = SenderProbeHello("Send: 52 F0 22 C9 FE");
    platform::GetSystemTime(&after);

    const auto records = catcher.Records();
    ASSERT_EQ(records.size(), 1u);
    const CaughtTrace& r = records[0];
    ASSERT_TRUE(r.wellFormed);
    EXPECT_EQ(r.wParam, 0u) << "no main form registered yet";
    EXPECT_EQ(r.dwData, 0u);
    EXPECT_EQ(r.cbData, r.bytes.size());

    // Only the start is compared, because the way std::string is spelled in a symbol's parameter
    // list depends on the library. Searching backwards from position 0 is a test for a prefix.
    EXPECT_EQ(r.Location.rfind("SenderProbeHello(", 0), 0u) << r.Location;
    EXPECT_EQ(r.Location.substr(r.Location.rfind(' ') + 1), "TraceSenderTest.cpp");
    EXPECT_EQ(r.LineNumber, line);
    EXPECT_EQ(r.Level, 1);
    EXPECT_EQ(r.MessageText, "Send: 52 F0 22 C9 FE");

    // Raw offsets: length at 0, line at 8, level at 28, Location from 29.
    const std::size_t a = r.Location.size(), b = r.MessageText.size();
    // The fixed part is 29 bytes and each text has a NUL after it. With the 20-character message
    // and a Location of, say, 60 characters the length is 29 + 61 + 21 = 111.
    EXPECT_EQ(le32(r.bytes, 0), 29 + a + 1 + b + 1);
    EXPECT_EQ(static_cast<std::int32_t>(le32(r.bytes, 8)), line);
    EXPECT_EQ(r.bytes[28], 1);
    EXPECT_EQ(std::memcmp(r.bytes.data() + 29, r.Location.c_str(), a + 1), 0);
    EXPECT_EQ(r.bytes[29 + a + 1 + b], 0);

    // The code offset is that of the calling instruction: its line entry is the call's line.
    const int lineIdx =
        TraceState->LineList.Find(static_cast<std::intptr_t>(r.CodeOffset) + TraceState->AddrDelta);
    EXPECT_EQ(TraceState->LineList.Range(lineIdx)->LineNumber, line);
    const int pubIdx = TraceState->PublicList.Find(static_cast<std::intptr_t>(r.CodeOffset) +
                                                   TraceState->AddrDelta);
    // Adding the delta turns the map offset back into a run-time address, and Find then falls back
    // to the start of the enclosing routine.
    EXPECT_EQ(TraceState->PublicList.Range1(pubIdx)->Address,
              reinterpret_cast<std::intptr_t>(&SenderProbeHello));

    // UTC time between the two readings taken around the call.
    EXPECT_EQ(r.UtcTime.wYear, before.wYear);
    EXPECT_EQ(r.UtcTime.wDayOfWeek, before.wDayOfWeek);
    // Milliseconds of the day start again at midnight, so they can be compared only when both
    // readings fall on one day.
    if (after.wDay == before.wDay) {
        EXPECT_GE(millisOfDay(r.UtcTime), millisOfDay(before));
        EXPECT_LE(millisOfDay(r.UtcTime), millisOfDay(after));
    }
}

TEST_F(TraceSenderTest, TwoLinesOfOneRoutineDifferInLineAndOffsetOnly) {
    TraceCatcher catcher;
    const auto [first, second] = SenderProbeTwoLines();
    const auto records = catcher.Records();
    ASSERT_EQ(records.size(), 2u);
    // A routine without parameters has the same spelling everywhere, so the whole Location can be
    // compared.
    EXPECT_EQ(records[0].Location, "SenderProbeTwoLines() TraceSenderTest.cpp");
    EXPECT_EQ(records[1].Location, records[0].Location);
    EXPECT_EQ(records[0].LineNumber, first);
    EXPECT_EQ(records[1].LineNumber, second);
    // The two calls run one after the other, and the later one sits at the higher address within
    // the routine.
    EXPECT_LT(records[0].CodeOffset, records[1].CodeOffset);
}

TEST_F(TraceSenderTest, TextsArePlacedUpTo255CharactersOrANul) {
    TraceCatcher catcher;
    // The length is given because a plain literal would end at the NUL, and the test needs the
    // bytes behind it.
    const std::string withNul("abc\0def", 7);
    const struct {
        std::string msg;
        std::string expected;
    } cases[] = {
        {"", ""},
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(300, 'y'), std::string(255, 'y')},
        {withNul, "abc"},
        {"\xE4\xF6\xFC high bytes", "\xE4\xF6\xFC high bytes"},
    };
    for (const auto& c : cases)
        SenderProbeHello(c.msg);
    const auto records = catcher.Records();
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_TRUE(records[i].wellFormed) << i;
        EXPECT_EQ(records[i].MessageText, cases[i].expected) << i;
        // An empty message still has its NUL: the first case is 29 + Location + 1 + 0 + 1 bytes.
        EXPECT_EQ(records[i].RecordLength,
                  29 + records[i].Location.size() + 1 + cases[i].expected.size() + 1)
            << i;
    }
}

TEST_F(TraceSenderTest, LongSymbolAndUnitStillFitTheLocationLimit) {
    // Location = symbol (at most 99) + blank + unit (at most 255): the whole is cut at 255.
    TraceState->UnitNames[0] = std::string(300, 'u');
    // Makes the line sentinel point at the long name just set, so that a failed lookup takes its
    // unit from there.
    TraceState->LineList.Range(0)->UnitIndex = 0;
    // A caller below every entry finds both sentinels.
    TraceCatcher catcher;
    // Each list is sorted, so entry 1 is its lowest real address. One byte below the smaller of
    // the two, both lookups give index 0.
    const std::intptr_t lowest =
        std::min(TraceState->LineList.Range(1)->Address, TraceState->PublicList.Range1(1)->Address);
    // Called directly because Trace would use the address of its real caller.
    SendTrace(reinterpret_cast<const void*>(lowest - 1), 1, "m");
    const auto records = catcher.Records();
    ASSERT_EQ(records.size(), 1u);
    // The symbol sentinel has no name, so the Location is the blank and the first 254 characters
    // of the unit, 255 in all.
    EXPECT_EQ(records[0].Location, " " + std::string(254, 'u'));
    // 29 for the fixed part, 255 + 1 for the Location, 1 + 1 for the message: 287 bytes.
    EXPECT_EQ(records[0].RecordLength, 29u + 256 + 2);
}

TEST_F(TraceSenderTest, WithoutViewerNothingIsSentAndTheBufferIsUntouched) {
    // A fill pattern: a record put together before the sender looks for a viewer would leave
    // traces in it.
    std::memset(TraceState->TraceBuffer.data(), 0xAB, TraceBufferSize);
    SenderProbeHello("nobody listens");
    for (int i = 0; i < TraceBufferSize; ++i)
        ASSERT_EQ(TraceState->TraceBuffer[i], 0xAB) << i;

    // Started without another InitTrace: the missing viewer before has not set off a pause, and
    // the next record finds this one.
    TraceCatcher lateViewer;
    SenderProbeHello("now somebody does");
    const auto records = lateViewer.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].MessageText, "now somebody does");
}

std::vector<std::string> texts(const std::vector<CaughtTrace>& records) {
    std::vector<std::string> out;
    for (const CaughtTrace& r : records)
        out.push_back(r.MessageText);
    return out;
}

// One record to a viewer that lets it time out. Returns how long the call held
// the caller, for a safety net only: the bound itself is measured in bench/trace.
std::chrono::steady_clock::duration traceTimingOut(const std::string& msg) {
    const auto start = std::chrono::steady_clock::now();
    SenderProbeHello(msg);
    return std::chrono::steady_clock::now() - start;
}

// As a plain count of milliseconds, the unit in which the manual clock is moved.
const double pauseMs = std::chrono::milliseconds(platform::StalledViewerPause).count();

TEST_F(TraceSenderTest, AViewerThatDoesNotAnswerIsPausedUntilItAnswersAgain) {
    // One sender serves both modes. The first round ends with answered records, so no pause is
    // left over when the second viewer starts.
    UseManualClock();
    for (const auto mode : {TraceCatcher::Mode::NeverAnswer, TraceCatcher::Mode::Stalled}) {
        SCOPED_TRACE(mode == TraceCatcher::Mode::Stalled ? "accepts nothing"
                                                         : "reads, never answers");
        TraceCatcher viewer(mode);
        ASSERT_TRUE(viewer.IsListening());
        EXPECT_LT(traceTimingOut("one"), std::chrono::seconds(1));
        SenderProbeHello("paused: not even a connect");
        // The pause starts with the time-out, and this clock stands still unless it is moved. At
        // pauseMs - 1 the record is still dropped; one millisecond more and the sender tries
        // again.
        clock.AdvanceMs(pauseMs - 1);
        SenderProbeHello("still paused");
        clock.AdvanceMs(1);
        EXPECT_LT(traceTimingOut("the try after the pause"), std::chrono::seconds(1));
        SenderProbeHello("paused again");
        // The viewer answers from here on, but the sender learns of it only with its next try,
        // which has to wait for the whole second pause.
        viewer.Resume();
        clock.AdvanceMs(pauseMs);
        SenderProbeHello("the next try, answered");
        // No clock step before this one: an answered record ends the pausing, so the next goes out
        // at once.
        SenderProbeHello("every record again");
        // Records that were sent are in the viewer in order; a record sent
        // within a pause would sit between them.
        EXPECT_EQ(texts(viewer.Records()),
                  (std::vector<std::string>{"one", "the try after the pause",
                                            "the next try, answered", "every record again"}));
    }
}

TEST_F(TraceSenderTest, AViewerStartedInPlaceOfAStalledOneIsNotPaused) {
    UseManualClock();
    {
        TraceCatcher stalled(TraceCatcher::Mode::Stalled);
        SenderProbeHello("times out");
    }
    TraceCatcher restarted; // at the same path, and maybe in the same inode
    // The clock has not moved since the time-out, so a pause carried over into the new state would
    // drop the next record.
    InitTrace(platform::ExeName(), CountingSender(clock));
    SenderProbeHello("to the new viewer");
    EXPECT_EQ(texts(restarted.Records()), std::vector<std::string>{"to the new viewer"});
}

// Connections that wait in the viewer's backlog until it is full.
std::vector<int> fillBacklog(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure is zeroed and the copy stops one byte short, so the path keeps its closing
    // NUL.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    std::vector<int> waiting;
    for (;;) {
        // Non-blocking, so that connect fails once the backlog is full instead of waiting. That
        // failure is what ends the loop.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            // The caller receives open descriptors and has to close them.
            return waiting;
        }
        waiting.push_back(fd);
    }
}

TEST_F(TraceSenderTest, AViewerWhoseBacklogIsFullHoldsOneConnectOnlyAndIsPaused) {
    UseManualClock();
    TraceCatcher viewer(TraceCatcher::Mode::Stalled);
    const std::vector<int> waiting = fillBacklog(viewer.SocketPath());
    // An empty list would mean that not even the first connect worked, and then the test would say
    // nothing about a full backlog.
    ASSERT_FALSE(waiting.empty());
    EXPECT_LT(traceTimingOut("cannot connect"), std::chrono::seconds(1));
    for (int fd : waiting)
        ::close(fd);
    // Room is free again from here, so only the pause can hold back the next record.
    viewer.Resume(); // takes the waiting connections, which send nothing
    SenderProbeHello("paused: would connect now");
    clock.AdvanceMs(pauseMs);
    SenderProbeHello("after the pause");
    EXPECT_EQ(texts(viewer.Records()), std::vector<std::string>{"after the pause"});
}

// Another user may have bound the path first, or put a link there.
TEST_F(TraceSenderTest, SendsNothingThroughALinkAtTheSocketPath) {
    TraceCatcher viewer;
    const std::string path = viewer.SocketPath();
    const std::string aside = runtimeDir.Path() + "/live";
    // The live socket moves aside and a link to it takes its place. The viewer can still be
    // reached through the link, so a record missing there shows that the sender refused the link.
    ASSERT_EQ(::rename(path.c_str(), aside.c_str()), 0);
    ASSERT_EQ(::symlink(aside.c_str(), path.c_str()), 0);
    SenderProbeHello("through the link");
    // Removes the link, not the socket behind it; the rename then restores the real path. The
    // record that arrives afterwards shows that the viewer was listening all along.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::rename(aside.c_str(), path.c_str()), 0);
    SenderProbeHello("to the socket itself");
    EXPECT_EQ(texts(viewer.Records()), std::vector<std::string>{"to the socket itself"});
}

TEST_F(TraceSenderTest, SendsNothingToASocketOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a socket to another user needs root";
    TraceCatcher viewer; // this process listens: only the file's owner tells
    const std::string path = viewer.SocketPath();
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    SenderProbeHello("to the other user's socket");
    // Back to user 0, the one this process runs as, since the test is skipped for others. The next
    // record must then arrive.
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    SenderProbeHello("to our own");
    EXPECT_EQ(texts(viewer.Records()), std::vector<std::string>{"to our own"});
}

TEST_F(TraceSenderTest, WParamIsTheMainWindowOnceRegistered) {
    TraceCatcher catcher;
    QWidget form;
    // The widget exists already, but it is not registered, so the window field stays 0.
    SenderProbeHello("while the form is created");
    platform::SetMainForm(&form);
    SenderProbeHello("after");
    const auto records = catcher.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].wParam, 0u);
    EXPECT_EQ(records[1].wParam, static_cast<std::uint64_t>(form.winId()));
    EXPECT_NE(records[1].wParam, 0u);
}

TEST(TraceWithoutMap, SendsLineZeroAndTheProgramNameAsLocation) {
    ScopedTraceRuntimeDir runtimeDir;
    QTemporaryDir dir;
    // The folder is empty, so there is no map beside this name and both lookups end at their
    // sentinels.
    InitTrace(dir.filePath("noprog.exe").toStdString(), CountingSender());
    TraceCatcher catcher;
    SenderProbeHello("x");
    platform::RunExitProcs();
    const auto records = catcher.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].LineNumber, 0);
    // An empty symbol, the blank, and the program's file name as the unit.
    EXPECT_EQ(records[0].Location, " noprog.exe");
    // The default delta counts the marker at offset 0x200.
    const std::intptr_t call = reinterpret_cast<std::intptr_t>(&SenderProbeHello);
    const std::intptr_t defaultDelta = reinterpret_cast<std::intptr_t>(&TextStart) - 0x200;
    const auto offset =
        static_cast<std::int32_t>(records[0].CodeOffset); // 32 bits, may wrap below the marker
    // The recorded address lies a little past the start of the probe, so the offset must be above
    // the probe's own and less than 0x1000 beyond it. The bounds are cut to 32 bits like the
    // offset, so a value that wraps does so on both sides.
    EXPECT_GT(offset, static_cast<std::int32_t>(call - defaultDelta));
    EXPECT_LT(offset, static_cast<std::int32_t>(call - defaultDelta + 0x1000));
}

TEST(TraceStartUp, BrokenMapShowsOneMessageAndGoesOnWithWhatWasRead) {
    QTemporaryDir dir;
    const std::string exe = dir.filePath("prog").toStdString();
    {
        // The inner block closes the stream, so the whole map is in the file before the trace
        // starts.
        std::ofstream map(exe + ".map", std::ios::binary);
        map << "Publics by Value\r\n 0001:00000100       TextStart\r\n 0001:00000180       Fine\r\n"
               "Line numbers for U(U.cpp) segment .text\r\n    10 0001:00000110\r\n    1x "
               "0001:00000120\r\n";
    }
    DialogRecorder dialogs;
    InitTraceReportingErrors(exe, dialogs);
    // Both readers go over this map, yet there is one message, naming the file and the text that
    // could not be converted.
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_NE(dialogs.Texts()[0].find(exe + ".map"), std::string::npos) << dialogs.Texts()[0];
    EXPECT_NE(dialogs.Texts()[0].find("1x"), std::string::npos) << dialogs.Texts()[0];
    ASSERT_NE(TraceState, nullptr);
    // The exit procedure is installed in spite of the error, so the state is still freed at the
    // end.
    EXPECT_EQ(platform::ExitProc(), &TraceExitProc);
    EXPECT_EQ(TraceState->LineList.Count(), 2) << "the line read before the fault stays";
    // The sentinel, TextStart and Fine. The symbol reader runs even though the line reader has
    // failed.
    EXPECT_EQ(TraceState->PublicList.Count(), 3) << "the public symbols are still read";
    platform::RunExitProcs();
}

// The program reads its map once its window is up: until then the tables
// hold their sentinels; a record sent before that reads the map first and is
// labelled; the reading is not done twice.
TEST_F(TraceSenderTest, AMapLeftToReadIsReadByTheFirstRecordOrOnRequest) {
    InitTraceDeferringMap(platform::ExeName(), CountingSender());
    EXPECT_EQ(TraceState->LineList.Count(), 1);
    EXPECT_EQ(TraceState->PublicList.Count(), 1);
    SenderProbeHello("no viewer: nothing to label, nothing read");
    EXPECT_EQ(TraceState->LineList.Count(), 1);

    TraceCatcher catcher;
    ASSERT_TRUE(catcher.IsListening());
    const int line = SenderProbeHello("Send: 52 F0 10");
    const auto records = catcher.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Location.rfind("SenderProbeHello(", 0), 0u) << records[0].Location;
    EXPECT_EQ(records[0].LineNumber, line);
    const int lines = TraceState->LineList.Count();
    EXPECT_GT(lines, 1);
    ReadTraceMap();
    EXPECT_EQ(TraceState->LineList.Count(), lines) << "read once";

    InitTraceDeferringMap(platform::ExeName(), CountingSender());
    ReadTraceMap();
    EXPECT_EQ(TraceState->LineList.Count(), lines);
}

// A broken map read after the window: its message comes then, once, also
// when a record met the fault first.
TEST(TraceStartUp, ABrokenMapReadAfterTheWindowShowsItsMessageThenOnce) {
    ScopedTraceRuntimeDir runtimeDir;
    QTemporaryDir dir;
    const std::string exe = dir.filePath("prog").toStdString();
    {
        std::ofstream map(exe + ".map", std::ios::binary);
        map << "Publics by Value\r\n 0001:00000100       TextStart\r\n"
               "Line numbers for U(U.cpp) segment .text\r\n    1x 0001:00000120\r\n";
    }
    for (const bool recordFirst : {false, true}) {
        InitTraceDeferringMap(exe, CountingSender());
        TraceCatcher catcher;
        if (recordFirst)
            Trace("before the window");
        DialogRecorder dialogs;
        ReadTraceMapReportingErrors(dialogs);
        ReadTraceMapReportingErrors(dialogs);
        ASSERT_EQ(dialogs.Texts().size(), 1u) << recordFirst;
        EXPECT_NE(dialogs.Texts()[0].find(exe + ".map"), std::string::npos) << dialogs.Texts()[0];
        EXPECT_NE(dialogs.Texts()[0].find("1x"), std::string::npos) << dialogs.Texts()[0];
        EXPECT_EQ(catcher.Records().size(), recordFirst ? 1u : 0u);
        platform::RunExitProcs();
    }
}

// A folder, a named pipe without a writer (which a plain open would wait on
// for ever), a socket, a device or a dangling link at the map's path: the
// start goes on at once, silently, as with a missing map.
TEST(TraceStartUp, ASpecialFileAtTheMapsPathStartsSilentlyAsAMissingMapDoes) {
    for (const SpecialFile& kind : SpecialFiles()) {
        QTemporaryDir dir;
        const std::string exe = dir.filePath("prog").toStdString();
        ASSERT_TRUE(MakeSpecialFile(kind, exe + ".map")) << kind.name;
        DialogRecorder dialogs;
        InitTraceReportingErrors(exe, dialogs);
        // The text after the check is evaluated only if it fails, and then there is a first
        // message to show.
        EXPECT_TRUE(dialogs.Texts().empty()) << kind.name << ": " << dialogs.Texts()[0];
        EXPECT_EQ(TraceState->LineList.Count(), 1) << kind.name;
        EXPECT_EQ(TraceState->PublicList.Count(), 1) << kind.name;
        EXPECT_EQ(TraceState->AddrDelta, reinterpret_cast<std::intptr_t>(&TextStart) - 0x200)
            << kind.name;
        // Ends this trace, so that the next kind of file starts with a new state and a new chain.
        platform::RunExitProcs();
    }
}

int exitOrder = 0;
int earlierProcRanAt = 0;
bool traceFreedBeforeEarlierProc = false;
// Notes its place in the order and whether the trace state was already gone when it ran.
void EarlierExitProc() {
    earlierProcRanAt = ++exitOrder;
    traceFreedBeforeEarlierProc = TraceState == nullptr;
}

TEST(TraceExitProc, RunsBeforeTheProcedureInstalledEarlierAndRestoresIt) {
    // Has to come before InitTrace, which puts its own procedure in front and remembers this one.
    platform::SetExitProc(EarlierExitProc);
    QTemporaryDir dir;
    InitTrace(dir.filePath("prog").toStdString());
    EXPECT_EQ(platform::ExitProc(), &TraceExitProc);
    platform::RunExitProcs();
    // The number would be 2 if the procedure had run twice.
    EXPECT_EQ(earlierProcRanAt, 1);
    EXPECT_TRUE(traceFreedBeforeEarlierProc);
    EXPECT_EQ(platform::ExitProc(), nullptr);
    // There is no trace state any more, so a late Trace call has to return without touching it.
    SenderProbeHello("after exit: nothing to send with, and no crash");
}

} // namespace

namespace {

int earlierRuns = 0;
void CountingExitProc() {
    ++earlierRuns;
}

TEST(TraceExitProc, ASecondInitTraceKeepsOneExitProcedureInTheChain) {
    platform::SetExitProc(CountingExitProc);
    QTemporaryDir dir;
    InitTrace(dir.filePath("prog").toStdString());
    // The second call finds TraceExitProc already installed. Were it remembered as its own
    // predecessor, the chain would lead back to itself and never reach the earlier procedure.
    InitTrace(dir.filePath("prog").toStdString());
    platform::RunExitProcs();
    // Exactly one run: the procedure installed first is neither lost nor called once for each
    // InitTrace.
    EXPECT_EQ(earlierRuns, 1);
    EXPECT_EQ(TraceState, nullptr);
}

} // namespace
