// Takes the README's picture of the window: the tool against a converter
// named in DORVIK_COM2, diagnostic started, flags read, then the window as
// the X server shows it, saved to the path given. Run under xvfb-run.
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "platform/widgets/MainForm.h"
#include "tests/common/DialogRecorder.h"
#include "trace/Trace.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    // Message boxes carry the application's name as their title. Only the name
    // is set: a display name would be appended to every window's caption.
    QApplication::setApplicationName(QStringLiteral("Dorvik"));
    InitTrace();
    // The first start's "Could not load Flag names" would wait for a click.
    DialogRecorder dialogs;
    QTemporaryDir home;
    const platform::TPlatformParts parts{.dialogs = &dialogs,
                                         .exeName = home.filePath("dorvik").toStdString()};

    // The look of every start after the first: the names come from gem.dat,
    // which the first start's close writes.
    platform::CreateForm(Form1, parts);
    Form1->close();
    delete Form1;
    platform::CreateForm(Form1, parts);
    platform::SetMainForm(Form1);
    platform::CreateForm(Form2);
    Form1->show();

    int rc = 1;
    QTimer::singleShot(500, [&] {
        Form1->SpeedButton1->click(); // start: reads the flags
        Form1->CheckListBox1->SetItemIndex(7);
        QTimer::singleShot(500, [&] {
            const QPixmap shot = Form1->screen()->grabWindow(Form1->winId());
            rc = shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
            for (const std::string& text : dialogs.Texts())
                std::fprintf(stderr, "message: %s\n", text.c_str());
            QApplication::quit();
        });
    });
    QApplication::exec();
    delete Form2;
    delete Form1;
    return rc;
}
