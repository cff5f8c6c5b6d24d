// The sender in this very program, whose link map the build wrote beside it:
// records caught through the real socket, field by field.
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ExitChain.h"
#include "platform/TraceWindow.h"
#include "tests/common/TraceCatcher.h"
#include "trace/Trace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <cstring>
#include <fstream>

// Probes at namespace scope, so the map lists them under these names. Each
// returns the line of its Trace call.
[[gnu::noinline]] int SenderProbeHello(const std::string& msg) {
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

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

long long millisOfDay(const platform::TSystemTime& t) {
    return ((t.wHour * 60LL + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

class TraceSenderTest : public ::testing::Test {
protected:
    void SetUp() override { InitTrace(); }
    void TearDown() override {
        platform::SetMainForm(nullptr);
        platform::RunExitProcs();
    }
    ScopedTraceRuntimeDir runtimeDir;
};

TEST_F(TraceSenderTest, RecordLayoutFieldByField) {
    TraceCatcher catcher;
    ASSERT_TRUE(catcher.IsListening());
    platform::TSystemTime before, after;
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

    EXPECT_EQ(r.Location.rfind("SenderProbeHello(", 0), 0u) << r.Location;
    EXPECT_EQ(r.Location.substr(r.Location.rfind(' ') + 1), "TraceSenderTest.cpp");
    EXPECT_EQ(r.LineNumber, line);
    EXPECT_EQ(r.Level, 1);
    EXPECT_EQ(r.MessageText, "Send: 52 F0 22 C9 FE");

    // Raw offsets: length at 0, line at 8, level at 28, Location from 29.
    const std::size_t a = r.Location.size(), b = r.MessageText.size();
    EXPECT_EQ(le32(r.bytes, 0), 29 + a + 1 + b + 1);
    EXPECT_EQ(static_cast<std::int32_t>(le32(r.bytes, 8)), line);
    EXPECT_EQ(r.bytes[28], 1);
    EXPECT_EQ(std::memcmp(r.bytes.data() + 29, r.Location.c_str(), a + 1), 0);
    EXPECT_EQ(r.bytes[29 + a + 1 + b], 0);

    // The code offset is that of the calling instruction: its line entry is the call's line.
    const int lineIdx = LineList->Find(static_cast<std::intptr_t>(r.CodeOffset) + AddrDelta);
    EXPECT_EQ(LineList->Range(lineIdx)->LineNumber, line);
    const int pubIdx = PublicList->Find(static_cast<std::intptr_t>(r.CodeOffset) + AddrDelta);
    EXPECT_EQ(PublicList->Range1(pubIdx)->Address,
              reinterpret_cast<std::intptr_t>(&SenderProbeHello));

    // UTC time between the two readings taken around the call.
    EXPECT_EQ(r.UtcTime.wYear, before.wYear);
    EXPECT_EQ(r.UtcTime.wDayOfWeek, before.wDayOfWeek);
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
    EXPECT_EQ(records[0].Location, "SenderProbeTwoLines() TraceSenderTest.cpp");
    EXPECT_EQ(records[1].Location, records[0].Location);
    EXPECT_EQ(records[0].LineNumber, first);
    EXPECT_EQ(records[1].LineNumber, second);
    EXPECT_LT(records[0].CodeOffset, records[1].CodeOffset);
}

TEST_F(TraceSenderTest, TextsArePlacedUpTo255CharactersOrANul) {
    TraceCatcher catcher;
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
        EXPECT_EQ(records[i].RecordLength,
                  29 + records[i].Location.size() + 1 + cases[i].expected.size() + 1)
            << i;
    }
}

TEST_F(TraceSenderTest, LongSymbolAndUnitStillFitTheLocationLimit) {
    // Location = symbol (at most 99) + blank + unit (at most 255): the whole is cut at 255.
    (*UnitNames)[0] = std::string(300, 'u');
    LineList->Range(0)->UnitIndex = 0;
    // A caller below every entry finds both sentinels.
    TraceCatcher catcher;
    const std::intptr_t lowest =
        std::min(LineList->Range(1)->Address, PublicList->Range1(1)->Address);
    SendTrace(reinterpret_cast<const void*>(lowest - 1), 1, "m");
    const auto records = catcher.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Location, " " + std::string(254, 'u'));
    EXPECT_EQ(records[0].RecordLength, 29u + 256 + 2);
}

TEST_F(TraceSenderTest, WithoutViewerNothingIsSentAndTheBufferIsUntouched) {
    std::memset(TraceBuffer, 0xAB, TraceBufferSize);
    SenderProbeHello("nobody listens");
    for (int i = 0; i < TraceBufferSize; ++i)
        ASSERT_EQ(TraceBuffer[i], 0xAB) << i;

    TraceCatcher lateViewer;
    SenderProbeHello("now somebody does");
    const auto records = lateViewer.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].MessageText, "now somebody does");
}

TEST_F(TraceSenderTest, ViewerThatNeverAnswersHoldsTheCallerOnlyUntilTheTimeOut) {
    const auto saved = platform::TraceWindowTimeout();
    platform::SetTraceWindowTimeout(std::chrono::milliseconds(100));
    {
        TraceCatcher hung(TraceCatcher::Mode::NeverAnswer);
        SenderProbeHello("one");
        SenderProbeHello("two");
        EXPECT_EQ(hung.Records().size(), 2u) << "both calls returned and both records arrived";
    }
    platform::SetTraceWindowTimeout(saved);
}

TEST_F(TraceSenderTest, WParamIsTheMainWindowOnceRegistered) {
    TraceCatcher catcher;
    QWidget form;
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
    InitTrace(dir.filePath("noprog.exe").toStdString());
    TraceCatcher catcher;
    SenderProbeHello("x");
    platform::RunExitProcs();
    const auto records = catcher.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].LineNumber, 0);
    EXPECT_EQ(records[0].Location, " noprog.exe");
    // The default delta counts the marker at offset 0x200.
    const std::intptr_t call = reinterpret_cast<std::intptr_t>(&SenderProbeHello);
    const std::intptr_t defaultDelta = reinterpret_cast<std::intptr_t>(&TextStart) - 0x200;
    const auto offset =
        static_cast<std::int32_t>(records[0].CodeOffset); // 32 bits, may wrap below the marker
    EXPECT_GT(offset, static_cast<std::int32_t>(call - defaultDelta));
    EXPECT_LT(offset, static_cast<std::int32_t>(call - defaultDelta + 0x1000));
}

TEST(TraceStartUp, BrokenMapShowsOneMessageAndGoesOnWithWhatWasRead) {
    QTemporaryDir dir;
    const std::string exe = dir.filePath("prog").toStdString();
    {
        std::ofstream map(exe + ".map", std::ios::binary);
        map << "Publics by Value\r\n 0001:00000100       TextStart\r\n 0001:00000180       Fine\r\n"
               "Line numbers for U(U.cpp) segment .text\r\n    10 0001:00000110\r\n    1x "
               "0001:00000120\r\n";
    }
    platform::DialogRecorder dialogs;
    InitTraceReportingErrors(exe);
    ASSERT_EQ(dialogs.Texts().size(), 1u);
    EXPECT_NE(dialogs.Texts()[0].find(exe + ".map"), std::string::npos) << dialogs.Texts()[0];
    EXPECT_NE(dialogs.Texts()[0].find("1x"), std::string::npos) << dialogs.Texts()[0];
    ASSERT_NE(TraceBuffer, nullptr);
    EXPECT_EQ(platform::ExitProc(), &TraceExitProc);
    EXPECT_EQ(LineList->Count(), 2) << "the line read before the fault stays";
    EXPECT_EQ(PublicList->Count(), 3) << "the public symbols are still read";
    platform::RunExitProcs();
}

TEST(TraceStartUp, AFolderAtTheMapsPathStartsSilentlyAsAMissingMapDoes) {
    QTemporaryDir dir;
    const std::string exe = dir.filePath("prog").toStdString();
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(exe + ".map")));
    platform::DialogRecorder dialogs;
    InitTraceReportingErrors(exe);
    EXPECT_TRUE(dialogs.Texts().empty()) << dialogs.Texts()[0];
    EXPECT_EQ(LineList->Count(), 1);
    EXPECT_EQ(PublicList->Count(), 1);
    EXPECT_EQ(AddrDelta, reinterpret_cast<std::intptr_t>(&TextStart) - 0x200);
    platform::RunExitProcs();
}

int exitOrder = 0;
int earlierProcRanAt = 0;
bool traceFreedBeforeEarlierProc = false;
void EarlierExitProc() {
    earlierProcRanAt = ++exitOrder;
    traceFreedBeforeEarlierProc = LineList == nullptr && TraceBuffer == nullptr;
}

TEST(TraceExitProc, RunsBeforeTheProcedureInstalledEarlierAndRestoresIt) {
    platform::SetExitProc(EarlierExitProc);
    QTemporaryDir dir;
    InitTrace(dir.filePath("prog").toStdString());
    EXPECT_EQ(platform::ExitProc(), &TraceExitProc);
    platform::RunExitProcs();
    EXPECT_EQ(earlierProcRanAt, 1);
    EXPECT_TRUE(traceFreedBeforeEarlierProc);
    EXPECT_EQ(platform::ExitProc(), nullptr);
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
    InitTrace(dir.filePath("prog").toStdString());
    platform::RunExitProcs();
    EXPECT_EQ(earlierRuns, 1);
    EXPECT_EQ(TraceBuffer, nullptr);
}

} // namespace
