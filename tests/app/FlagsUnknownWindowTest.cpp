// The rows while the flags are not known: after a read-back that failed, the
// list shows no flag as the module's (grey, disabled, mixed to a screen
// reader) until the next read, which gives every row its own look back. The
// GEM here is an in-memory converter's, scripted to spoil the read-back.
#include "AppHarness.h"
#include "buslink/Frame.h"
#include "buslink/GemProtocol.h"
#include "checklist/CheckListAccessible.h"
#include "tests/common/MemoryConverter.h"

#include <QAccessible>

#include <array>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The GEM behind the in-memory converter: it answers starts, stops,
// keep-alives, reads and writes as gemsim does. The read after a write can be
// made to come back with a wrong checksum, which the link drops.
class MemoryGem {
public:
    explicit MemoryGem(MemoryConverter& Bus) {
        Bus.SetResponder([this](MemoryConverter& c, const MemoryConverter::Bytes& w) {
            Answer(c, w);
        });
    }
    std::array<std::uint8_t, 5> Flags{0x81, 0x40, 0, 0, 0};
    bool SpoilReadBack = false;
    int Writes = 0;

private:
    void Answer(MemoryConverter& Bus, MemoryConverter::Bytes Written) {
        TBusMessage request;
        int length = static_cast<int>(Written.size());
        if (buslink::ExtractFrame(Written.data(), length, request) != buslink::TExtract::Frame ||
            request.TA != GemAddress)
            return;
        TBusMessage answer = request;
        answer.TA = request.SA;
        answer.Data[0] = gem::PositiveAnswer(request.Data[0]);
        bool spoil = false;
        if (gem::HasService(request, gem::WriteConfigService, gem::WriteConfigLen)) {
            std::copy_n(request.Data + gem::FirstFlagByte, gem::WrittenFlagBytes, Flags.begin());
            answer.Len = gem::WriteConfigAnswerLen;
            ++Writes;
            afterWrite_ = true;
        } else if (gem::HasService(request, gem::ReadConfigService, gem::ReadConfigLen)) {
            std::copy(Flags.begin(), Flags.end(), answer.Data + gem::FirstFlagByte);
            answer.Len = gem::ReadConfigAnswerLen;
            spoil = SpoilReadBack && afterWrite_;
            afterWrite_ = false;
        }
        std::uint8_t frame[buslink::MaxFrameLength];
        const int n = buslink::BuildFrame(answer, GemAddress, frame);
        if (spoil)
            frame[n - 1] ^= 0x01;
        Bus.Feed(MemoryConverter::Bytes(frame, frame + n));
    }
    bool afterWrite_ = false;
};

class WindowFlagsUnknown : public AppHarness {
protected:
    void SetUp() override {
        AppHarness::SetUp();
        InstallCheckListAccessibility(); // as the program does
        openPort_ = bus_.Opener();
    }
    QAccessible::State RowState(int Row) const {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Form1->CheckListBox1);
        return list->child(Row)->state();
    }
    QString ListDescription() const {
        return QAccessible::queryAccessibleInterface(Form1->CheckListBox1)
            ->text(QAccessible::Description);
    }

    MemoryConverter bus_;
    MemoryGem gem_{bus_};
};

TEST_F(WindowFlagsUnknown, AFailedReadBackShowsEveryRowUnknownUntilTheNextRead) {
    std::string names;
    for (int i = 0; i < 16; ++i)
        names += "flag " + std::to_string(i) + "\r\n";
    WriteNamesFile(names); // rows from gem.dat are enabled
    OpenWindow();
    ASSERT_FALSE(RowState(2).disabled);
    ClickStartStop();
    ASSERT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    EXPECT_TRUE(RowState(0).checked);
    EXPECT_FALSE(RowState(0).checkStateMixed);
    EXPECT_TRUE(ListDescription().isEmpty());
    dialogs_.Clear();

    gem_.SpoilReadBack = true;
    DoubleClickRow(1);
    EXPECT_THAT(Messages(), ElementsAre("- No Module  ")); // the read-back's
    EXPECT_EQ(gem_.Flags[0], 0x83);                       // the write landed
    EXPECT_FALSE(Form1->Session().ConfigRead());
    EXPECT_TRUE(RowsShowUnknown());
    EXPECT_TRUE(Form1->CheckListBox1->GrayCheckMark());
    // A screen reader hears every row neither checked nor unchecked, and unavailable.
    for (int row : {0, 1, 2}) {
        const QAccessible::State state = RowState(row);
        EXPECT_TRUE(state.checkStateMixed) << row;
        EXPECT_FALSE(state.checked) << row;
        EXPECT_TRUE(state.disabled) << row;
        EXPECT_TRUE(state.focusable) << row; // still reached by the arrow keys
    }
    EXPECT_EQ(ListDescription(), "The flags are not known: Start GEM Diagnostic (F5) reads them");

    // Nothing is written on flags nobody knows.
    dialogs_.Clear();
    DoubleClickRow(2);
    EXPECT_THAT(Messages(), ElementsAre("Read the configuration first  "));
    EXPECT_EQ(gem_.Writes, 1);
    EXPECT_TRUE(RowsShowUnknown());

    // The converter is still there, in diagnostic mode: a stop, then a start reads.
    EXPECT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");
    ClickStartStop();
    EXPECT_TRUE(RowsShowUnknown()); // a stop reads nothing
    ClickStartStop();
    EXPECT_THAT(Messages(), ElementsAre("Read the configuration first  "));
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 1, 7, 14));
    EXPECT_FALSE(RowsShowUnknown());
    EXPECT_FALSE(Form1->CheckListBox1->GrayCheckMark());
    EXPECT_FALSE(RowState(2).checkStateMixed);
    EXPECT_FALSE(RowState(2).disabled);
    EXPECT_TRUE(ListDescription().isEmpty());
}

// Before anything was read or tried the rows are as the names gave them; a
// converter pulled then makes nothing unknown.
TEST_F(WindowFlagsUnknown, NothingIsShownUnknownBeforeTheFirstExchange) {
    OpenWindow();
    EXPECT_FALSE(RowsShowUnknown());
    bus_.Unplug();
    Form1->Comport1->PollTick(); // the poll cycle sees the device gone
    EXPECT_FALSE(RowsShowUnknown());
    EXPECT_THAT(CheckedRows(), IsEmpty());
}

} // namespace
