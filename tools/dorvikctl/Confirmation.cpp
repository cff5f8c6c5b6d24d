#include "Confirmation.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ostream>
#include <string>
#ifdef _WIN32
#include <io.h>
#include <iostream>
#else
#include <unistd.h>
#endif

namespace dorvikctl {

bool CanAsk() {
#ifdef _WIN32
    return ::_isatty(0) != 0;
#else
    return ::isatty(STDIN_FILENO) == 1;
#endif
}

bool AskToWrite(std::ostream& Out) {
    Out << "Write these flags? [y/N] " << std::flush;
    std::string answer;
#ifdef _WIN32
    // The console's input is no socket: a plain line read.
    std::getline(std::cin, answer);
#else
    QEventLoop loop;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (n <= 0 || c == '\n') {
            notifier.setEnabled(false);
            loop.quit();
            return;
        }
        answer += c;
    });
    loop.exec();
#endif
    answer.erase(std::remove_if(answer.begin(), answer.end(),
                                [](unsigned char c) { return std::isspace(c) != 0; }),
                 answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "y" || answer == "yes";
}

} // namespace dorvikctl
