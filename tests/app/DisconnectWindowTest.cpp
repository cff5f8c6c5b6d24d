// The converter pulled out while the window writes a flag: one message names
// the disconnection at once (no time-out's message, no read-back's), the
// history records that the write may have landed, and once the converter is
// back, stopping and starting again opens it anew and reads the flags.
#include "AppHarness.h"
#include "tests/common/HangingConverter.h"

#include <QFile>

#include <filesystem>

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class WindowDisconnect : public AppHarness {};

TEST_F(WindowDisconnect, AWriteCutOffIsNamedAndTheReplugRecoveryStillWorks) {
    // COM2 is a link, as /dev/serial/by-id names are: first to a converter
    // that goes away at the write, then to one plugged in afterwards.
    const std::string link = home_.filePath("converter").toStdString();
    HangingConverter converter(0xB1, true);
    ASSERT_FALSE(converter.Path().empty());
    std::filesystem::create_symlink(converter.Path(), link);
    setenv("DORVIK_COM2", link.c_str(), 1);

    OpenWindow();
    ClickStartStop();
    ASSERT_THAT(CheckedRows(), ElementsAre(0, 9)); // flags 01 02 ..
    dialogs_.Clear();

    DoubleClickRow(1);
    EXPECT_THAT(Messages(),
                ElementsAre("The converter on COM2 (" + link +
                            ") was disconnected while writing the flags. The write was sent "
                            "before it went: may have reached the module: read the flags to see. "
                            "Plug it back in, then start the diagnostic again."));
    QFile history(home_.filePath("gem-history.log"));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_THAT(
        history.readAll().trimmed().split('\n').last().toStdString(),
        AllOf(HasSubstr("\t01 02 03 04 -> 03 02 03 04\t"), HasSubstr("\tdisconnected")));

    GemSimProcess& sim = StartSim(4);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(sim.PtyPath().toStdString(), link);
    dialogs_.Clear();
    ClickStartStop(); // the stop: the device is gone, nothing to say
    ClickStartStop(); // the start opens the port anew
    EXPECT_THAT(Messages(), IsEmpty());
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
}

} // namespace
