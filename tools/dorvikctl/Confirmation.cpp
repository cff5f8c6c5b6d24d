/*
 * Puts the question on the terminal and collects the answer in a nested Qt event loop, so other
 * events are still served meanwhile; a QCoreApplication must exist before AskToWrite is called.
 */
#include "Confirmation.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ostream>
#include <string>
#include <unistd.h>

namespace dorvikctl {

bool CanAsk() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool AskToWrite(std::ostream& Out) {
    Out << "Write these flags? [y/N] " << std::flush;
    std::string answer;
    QEventLoop loop;
    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char c = 0;
        // One byte is taken per activation, so input after the newline stays unread.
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
    // All white space goes, also inside the answer: " Yes\r" ends up as "yes" after the
    // lower-casing below.
    answer.erase(std::remove_if(answer.begin(), answer.end(),
                                [](unsigned char c) { return std::isspace(c) != 0; }),
                 answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "y" || answer == "yes";
}

} // namespace dorvikctl
