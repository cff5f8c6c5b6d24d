// The program file: trace facility, the two windows, the event loop, the
// exit chain. DORVIK_CAPTURE=FILE records every byte on the port into FILE.
#include "app/AfterFirstPaint.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "app/WindowCapture.h"
#include "checklist/CheckListAccessible.h"
#include "platform/widgets/WidgetAccessible.h"
#include "platform/forms/FormDescription.h"
#include "platform/os/Application.h"
#include "platform/widgets/MainForm.h"
#include "platform/os/ExitChain.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FontEngine.h"
#include "platform/widgets/PixelArtIcon.h"
#include "trace/Trace.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv) {
    platform::ChooseFontEngine();
    QApplication app(argc, argv);
    // Message boxes carry the application's name as their title. Only the name
    // is set: a display name would be appended to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Dorvik"));
    // Screen readers read the check list's rows; Qt's own widget factory,
    // installed by the application object, would answer for it otherwise.
    InstallCheckListAccessibility();
    platform::InstallWidgetAccessibility();
    // The trace facility needs the executable's path; it is set up before any
    // window, and reads its link map once the main window is on screen: a big
    // map would hold up the first paint. A record sent before that reads it
    // first; a message about a broken map comes after the window.
    InitTraceDeferringMap(platform::ExeName());
    int rc = 1;
    try {
        const char* capture = std::getenv("DORVIK_CAPTURE");
        platform::CreateForm(Form1, WithCapture({}, capture ? capture : ""));
        // The windows show the toggle's light bulb, crisp on scaled screens too.
        QApplication::setWindowIcon(
            platform::PixelArtWindowIcon(Form1->SpeedButton1->GlyphImage(0)));
        platform::SetMainForm(Form1);
        platform::CreateForm(Form2);
        Form1->show();
        AfterFirstPaint(Form1, [] { ReadTraceMapReportingErrors(); });
        rc = QApplication::exec();
    } catch (const platform::EFormError& e) {
        platform::SystemDialogs().ShowMessage(std::string("The window layout could not be read: ") +
                                              e.what());
    }
    delete Form2;
    delete Form1;
    platform::RunExitProcs();
    return rc;
}
