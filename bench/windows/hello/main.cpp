// The smallest Qt Widgets window, built as dorvik.exe is: what a Qt program's
// start costs under wine, to hold dorvik.exe's start against.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window("Hello");
    window.setWindowTitle("Hello");
    window.resize(435, 300);
    window.show();
    return app.exec();
}
