// The terminal's question on POSIX systems: stdin read byte by byte as the
// event loop reports it readable.
#include "Confirmation.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace dorvikctl {

bool CanAsk() {
    return ::isatty(STDIN_FILENO) == 1;
}

std::string ReadAnswerLine() {
    std::string answer;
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
    return answer;
}

} // namespace dorvikctl
