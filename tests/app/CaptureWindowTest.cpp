// DORVIK_CAPTURE for the window: the parts it makes record the port of the
// link, and a capture that cannot be written is shown once while the
// exchanges go on.
#include "AppHarness.h"

#include "app/WindowCapture.h"
#include "platform/forms/Form.h"
#include "platform/widgets/MainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class WindowCapture : public AppHarness {
protected:
    // As the program opens its windows, with the port recorded into File.
    void OpenWindowCapturing(const QString& file) {
        platform::CreateForm(
            Form1, WithCapture(platform::TPlatformParts{.dialogs = &dialogs_, .exeName = exeName_},
                               file.toStdString()));
        platform::SetMainForm(Form1);
        platform::CreateForm(Form2);
        Form1->show();
    }
};

} // namespace

TEST_F(WindowCapture, StartRecordsTheStartAndTheReadWithTheirEchoes) {
    StartSim(2);
    const QString file = home_.filePath("session.capture");
    OpenWindowCapturing(file);
    ClickStartStop();
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    // On a first start only the names file is missing.
    EXPECT_THAT(Messages(), ElementsAre("Could not load Flag names"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string text = f.readAll().toStdString();
    EXPECT_THAT(text, testing::StartsWith("# dorvik-capture 1\n# port COM2 /"));
    EXPECT_THAT(text, HasSubstr(" T 44 52 F0 10 96\n"));
    EXPECT_THAT(text, HasSubstr(" T 64 52 F0 22 C9 FE 8F\n"));
    EXPECT_THAT(text, HasSubstr(" R 64 52 F0 22 C9 FE 8F"));
    EXPECT_THAT(text, HasSubstr("B4 F0 52 62 C9 FE 81 40 00 00 00"));
}

TEST_F(WindowCapture, ACaptureThatCannotBeWrittenIsShownOnceAndTheReadGoesOn) {
    StartSim(2);
    ASSERT_TRUE(QDir(home_.path()).mkdir("a-folder"));
    OpenWindowCapturing(home_.filePath("a-folder"));
    ClickStartStop();
    QCoreApplication::processEvents();
    EXPECT_THAT(CheckedRows(), ElementsAre(0, 7, 14));
    ClickStartStop();
    ClickStartStop();
    QCoreApplication::processEvents();
    const std::string shown =
        "The capture could not be written to " + home_.filePath("a-folder").toStdString() + " (";
    std::vector<std::string> told;
    for (const std::string& message : Messages())
        if (message.rfind("The capture", 0) == 0)
            told.push_back(message);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_THAT(told[0], testing::StartsWith(shown));
    EXPECT_THAT(told[0],
                testing::EndsWith("). Reading and writing the configuration go on without it."));
}
