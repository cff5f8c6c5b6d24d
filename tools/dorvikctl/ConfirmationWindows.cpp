// The console's question on Windows. A console's input is no socket the event
// loop can watch, so a thread of its own waits for the line while the event
// loop (and with it the link's poll cycle and keep-alive) runs.
#include "Confirmation.h"

#include <QEventLoop>
#include <QThread>

#include <iostream>
#include <memory>
#include <windows.h>

namespace dorvikctl {

bool CanAsk() {
    // NUL and other character devices pass _isatty; only a console has a mode.
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::string ReadAnswerLine() {
    std::string answer;
    QEventLoop loop;
    std::unique_ptr<QThread> reader(QThread::create([&answer] { std::getline(std::cin, answer); }));
    QObject::connect(reader.get(), &QThread::finished, &loop, &QEventLoop::quit);
    reader->start();
    loop.exec();
    reader->wait();
    if (!answer.empty() && answer.back() == '\r')
        answer.pop_back();
    return answer;
}

} // namespace dorvikctl
