// A small traced program for the end-to-end tests. Every Trace call sends
// "<expected symbol>|<its own line>", so the test can check that the map
// written by the build places each call at the right symbol, file and line.
#include "platform/os/ExitChain.h"
#include "trace/Trace.h"

#include <QCoreApplication>

#include <string>

#define AT(symbol) (std::string(symbol) + "|" + std::to_string(__LINE__))

namespace probe {
struct Widget {
    [[gnu::noinline]] void Method(int n);
};

[[gnu::noinline]] void Widget::Method(int n) {
    if (n > 0)
        Trace(AT("probe::Widget::Method(int)"));
    Trace(AT("probe::Widget::Method(int)"));
}
} // namespace probe

[[gnu::noinline]] static void FileLocal() {
    Trace(AT("FileLocal()"));
}

[[gnu::noinline]] void TailPosition(bool twice) {
    if (twice) {
        Trace(AT("TailPosition(bool)"));
        return;
    }
    Trace(AT("TailPosition(bool)"));
}

[[gnu::noinline]] void InLoop(int count) {
    for (int i = 0; i < count; ++i)
        Trace(AT("InLoop(int)"));
}

template <typename T> [[gnu::noinline]] void Templated(T) {
    Trace(AT("void Templated<int>(int)"));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    InitTraceReportingErrors();
    Trace(AT("main"));
    probe::Widget().Method(1);
    FileLocal();
    TailPosition(true);
    TailPosition(false);
    InLoop(2);
    Templated(3);
    Trace(AT("main"));
    platform::RunExitProcs();
    return 0;
}
