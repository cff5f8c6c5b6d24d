// Exchanges with the module end to end: one at a time however fast the user
// clicks or however long Enter is held, and only the answer asked for counts.
#include "AppHarness.h"

#include "app/GemConfig.h"

#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const char* const ReadRequest = "Send: TA: 52 SA:  0 : 22 : C9 : FE ";
const char* const DefaultReply = "Rec: TA: F0 SA:  0 : 62 : C9 : FE : 81 : 40 :  0 :  0 :  0 ";
const char* const WriteRow1 = "Send: TA: 52 SA:  0 : B1 :  1 : 55 : 83 : 40 :  0 :  0 ";

// The write requests among the frames that the simulator saw.
std::vector<std::string> WriteFrames(const GemSimProcess& sim) {
    std::vector<std::string> frames;
    for (const QString& frame : sim.Frames("RX"))
        if (frame.contains("52 F0 B1 01 55"))
            frames.push_back(frame.toStdString());
    return frames;
}

// Runs inner at the event loop's next chance, which is inside the blocking
// wait of the exchange that the caller starts next. inWait, asked first at
// that moment, tells whether it is that wait indeed.
class DuringNextWait {
public:
    DuringNextWait(std::function<bool()> inWait, std::function<void()> inner) {
        QTimer::singleShot(0, &context_, [this, inWait, inner] {
            inWait_ = inWait();
            ran_ = true;
            inner();
        });
    }
    bool RanInsideTheWait() const { return ran_ && inWait_; }

private:
    QObject context_; // its end cancels a shot that never came
    bool ran_ = false;
    bool inWait_ = false;
};

class Exchange : public AppHarness {
protected:
    // Enter held on the current row as the X server sends it: a press, then per
    // repeat a release and a press with one time stamp, then the release. Qt
    // marks only some of the repeats as such.
    void HoldEnter(int repeats) {
        TCheckListBox* list = Form1->CheckListBox1;
        list->setFocus();
        Send(list, QEvent::KeyPress, false, time_ += 1000);
        for (int i = 0; i < repeats; ++i) {
            time_ += 40;
            Send(list, QEvent::KeyRelease, i % 2 == 1, time_);
            Send(list, QEvent::KeyPress, i % 2 == 1, time_);
        }
        Send(list, QEvent::KeyRelease, false, time_ += 40);
    }

    // Starts on a converter at port 2 with the default flags: rows 0, 7 and 14 checked.
    GemSimProcess& StartAndRead(const QStringList& args = {}) {
        GemSimProcess& sim = StartSim(2, args);
        OpenWindow();
        ClickStartStop();
        EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
        dialogs_.Clear();
        catcher_->Clear();
        return sim;
    }

    // The port chooser one entry down, to COM3.
    void ChooseComport3() {
        Form1->ComboBox1->setFocus();
        QTest::keyClick(Form1->ComboBox1, Qt::Key_Down);
        ASSERT_EQ(Form1->Comport1->Port(), 3);
    }

private:
    static void Send(QWidget* to, QEvent::Type type, bool autoRepeat, quint64 time) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
        event.setTimestamp(time);
        QApplication::sendEvent(to, &event);
    }
    quint64 time_ = 0;
};

TEST_F(Exchange, AHeldEnterWritesOncePerPress) {
    GemSimProcess& sim = StartAndRead();
    Form1->CheckListBox1->SetItemIndex(1);

    HoldEnter(10);
    EXPECT_THAT(WriteFrames(sim), ElementsAre(HasSubstr("83 40 00 00")));
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 1, 7, 14));

    HoldEnter(10); // held again: the row's bit goes back
    EXPECT_EQ(WriteFrames(sim).size(), 2u);
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    EXPECT_THAT(Messages(), IsEmpty());
}

// What arrives while a write waits for its answer.
enum class Input { Enter, HeldEnterRepeats, DoubleClickRow1, DoubleClickRow2 };

struct Overlap {
    const char* name;
    Input first; // starts the write of row 1
    Input during;
    friend void PrintTo(const Overlap& o, std::ostream* os) { *os << o.name; }
};

class ExchangeOverlap : public Exchange, public ::testing::WithParamInterface<Overlap> {
protected:
    void Do(Input input) {
        switch (input) {
        case Input::Enter:
            HoldEnter(0);
            break;
        case Input::HeldEnterRepeats: {
            TCheckListBox* list = Form1->CheckListBox1;
            for (int i = 0; i < 5; ++i) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                QStringLiteral("\r"), true);
                QApplication::sendEvent(list, &press);
            }
            break;
        }
        case Input::DoubleClickRow1:
            DoubleClickRow(1);
            break;
        case Input::DoubleClickRow2:
            DoubleClickRow(2);
            break;
        }
    }
};

TEST_P(ExchangeOverlap, InputDuringAWriteStartsNoOtherExchange) {
    GemSimProcess& sim = StartAndRead();
    Form1->CheckListBox1->SetItemIndex(1);

    // Only the write's "Send: " line is traced while it waits for its answer.
    DuringNextWait during([this] { return Traces() == std::vector<std::string>{WriteRow1}; },
                          [this] { Do(GetParam().during); });
    Do(GetParam().first);
    EXPECT_TRUE(during.RanInsideTheWait());

    EXPECT_THAT(WriteFrames(sim), ElementsAre(HasSubstr("83 40 00 00")));
    EXPECT_THAT(Traces(),
                ElementsAre(WriteRow1, "Rec: TA: F0 SA:  0 : F1 :  1 : 55 ", "- Ok  ", ReadRequest,
                            "Rec: TA: F0 SA:  0 : 62 : C9 : FE : 83 : 40 :  0 :  0 :  0 ",
                            "- Ok  "));
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 1, 7, 14));
    EXPECT_EQ((*sim.Flags())[0], 0x83);
}

INSTANTIATE_TEST_SUITE_P(
    Window, ExchangeOverlap,
    ::testing::Values(Overlap{"HeldEnter", Input::Enter, Input::HeldEnterRepeats},
                      Overlap{"EnterAgain", Input::Enter, Input::Enter},
                      Overlap{"DoubleClickDuringEnter", Input::Enter, Input::DoubleClickRow2},
                      Overlap{"EnterDuringDoubleClick", Input::DoubleClickRow1, Input::Enter}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Exchange, ADoubleClickDuringAStartSendsNoWrite) {
    GemSimProcess& sim = StartAndRead();
    ClickStartStop();
    ASSERT_EQ(Form1->SpeedButton1->text(), "Start GEM Diagnostic");

    // Down, captioned "Start": the start is still waiting for its answer.
    DuringNextWait during(
        [] {
            return Form1->SpeedButton1->Down() &&
                   Form1->SpeedButton1->text() == "Start GEM Diagnostic";
        },
        [this] { DoubleClickRow(1); });
    ClickStartStop();
    EXPECT_TRUE(during.RanInsideTheWait());

    EXPECT_THAT(WriteFrames(sim), IsEmpty());
    EXPECT_THAT(Traces(), ElementsAre("- Ok  ", ReadRequest, DefaultReply, "- Ok  "));
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic");
}

TEST_F(Exchange, AReadAnsweredByAnotherServiceIsNotTakenAndTheRowsShowTheFlagsUnknown) {
    StartSim(2);
    GemSimProcess& wrong = StartSim(3, {"--wrong-service", "--flags", "FF FF FF FF FF"});
    OpenWindow();
    ClickStartStop();
    ASSERT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    ClickStartStop();
    ChooseComport3();
    dialogs_.Clear();
    catcher_->Clear();

    ClickStartStop();
    EXPECT_THAT(Traces(), ElementsAre("- Ok  ", ReadRequest, "Rec: TA: F0 SA:  0 : F1 :  1 : 55 "));
    EXPECT_THAT(Messages(), ElementsAre("- Wrong answer  "));
    EXPECT_TRUE(RowsShowUnknown());
    EXPECT_EQ(Form1->Session().GemConfig.Data[3], 0x81);
    EXPECT_EQ(Form1->Session().GemConfig.Data[4], 0x40);
    EXPECT_FALSE(Form1->Session().ConfigRead());
    EXPECT_EQ(Form1->SpeedButton1->text(), "Stop GEM Diagnostic"); // the start itself succeeded

    catcher_->Clear();
    dialogs_.Clear();
    DoubleClickRow(2);
    EXPECT_THAT(Messages(), ElementsAre("Read the configuration first  "));
    EXPECT_THAT(Traces(), IsEmpty());
    EXPECT_THAT(WriteFrames(wrong), IsEmpty());
    EXPECT_EQ((*wrong.Flags())[0], 0xFF);
}

TEST_F(Exchange, AWriteWhoseAnswerIsLostIsReadBackAndTheNextWriteBuildsOnWhatWasRead) {
    GemSimProcess& sim = StartAndRead({"--drop-write-answer"});

    DoubleClickRow(1);
    EXPECT_THAT(Traces(),
                ElementsAre(WriteRow1, "Rec: TA: 52 SA:  0 : B1 :  1 : 55 : 83 : 40 :  0 :  0 ",
                            ReadRequest,
                            "Rec: TA: F0 SA:  0 : 62 : C9 : FE : 83 : 40 :  0 :  0 :  0 ",
                            "- Ok  "));
    EXPECT_THAT(Messages(), ElementsAre("- No Module  "));
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 1, 7, 14)); // what the module holds
    EXPECT_TRUE(Form1->Session().ConfigRead());

    catcher_->Clear();
    DoubleClickRow(2);
    EXPECT_EQ(Traces().at(0), "Send: TA: 52 SA:  0 : B1 :  1 : 55 : 87 : 40 :  0 :  0 ");
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 1, 2, 7, 14));
    EXPECT_EQ((*sim.Flags())[0], 0x87);
}

// An exchange fails on port 3 after a good read on port 2; nothing read since.
struct Failure {
    const char* name;
    const char* sim;
    bool byWrite; // a double-click's write fails (else the read of a start)
    std::vector<std::string> messages;
    friend void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }
};

class ExchangeFailure : public Exchange, public ::testing::WithParamInterface<Failure> {};

TEST_P(ExchangeFailure, ADoubleClickAfterwardsAsksForAReadAndSendsNothing) {
    StartSim(2);
    GemSimProcess& failing = StartSim(3, {GetParam().sim});
    OpenWindow();
    ClickStartStop();
    ASSERT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    ChooseComport3();
    dialogs_.Clear();
    if (GetParam().byWrite) {
        DoubleClickRow(1); // the module's diagnostic mode holds for the link: no start needed
    } else {
        ClickStartStop(); // a silent module fails the stop, the link then sends no start
        ClickStartStop();
    }
    EXPECT_EQ(Messages(), GetParam().messages);
    EXPECT_TRUE(RowsShowUnknown());
    const size_t writes = WriteFrames(failing).size();

    dialogs_.Clear();
    catcher_->Clear();
    DoubleClickRow(2);
    EXPECT_THAT(Messages(), ElementsAre("Read the configuration first  "));
    EXPECT_THAT(Traces(), IsEmpty());
    EXPECT_EQ(WriteFrames(failing).size(), writes);
    EXPECT_TRUE(RowsShowUnknown());
}

INSTANTIATE_TEST_SUITE_P(
    Module, ExchangeFailure,
    ::testing::Values(
        Failure{"WriteAndReadBackUnanswered", "--silent", true, {"- No Module  ", "- No Module  "}},
        Failure{"ReadAfterStartUnanswered", "--silent", false, {"- No Module  "}},
        Failure{"ReadAfterStartWrongService", "--wrong-service", false, {"- Wrong answer  "}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
