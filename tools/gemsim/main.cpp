// gemsim: the serial bus converter and the GEM behind a pseudo-terminal, or,
// with --replay, the converter and the modules as a capture recorded them.
#include "CaptureFile.h"
#include "GemSim.h"
#include "LineNoise.h"
#include "Options.h"
#include "Replay.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace gemsim;

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) {
    stopRequested = 1;
}

std::int64_t monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The moment the simulator works on, as it passed it to the player: the log
// stamps its lines with it, so the times between lines are the ones the
// simulator judged by (--min-gap), to the millisecond.
std::int64_t workedAtMs = 0;

// workedAtMs as the time of day, by a whole-millisecond offset taken once.
std::string wallStamp() {
    static const std::int64_t offsetMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000 - monotonicMs();
    }();
    const std::int64_t wallMs = workedAtMs + offsetMs;
    const time_t seconds = static_cast<time_t>(wallMs / 1000);
    tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(wallMs % 1000));
    return text;
}

// The time now, which the log's lines are stamped with from here on.
std::int64_t workNow() {
    workedAtMs = monotonicMs();
    return workedAtMs;
}

// The whole file or nothing: a temporary beside it, flushed, then renamed over it.
bool saveState(const std::string& path, const std::array<std::uint8_t, 5>& flags) {
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    const std::string text = FormatFlags(flags) + "\n";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

// Writes what it can without blocking: a tester that does not read loses bytes,
// as it would on a real converter.
void writeSome(int fd, const std::vector<std::uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

// Line noise is dropped while this much written earlier still waits unread: a
// real line loses what no open port takes, and gemsim holds the terminal side
// open itself, which would otherwise keep a backlog for the next tester.
constexpr int LineNoiseBacklog = 256;

int unreadBytes(int slave) {
    int n = 0;
    return ioctl(slave, FIONREAD, &n) == 0 ? n : 0;
}

void makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return;
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
}

// Serves the tester until a signal stops it: Player takes its bytes and gives
// the echo at once and the answers when due (GemSim, or Replay).
template <class Player> void run(Player& player, int master, int slave, LineNoise& lineNoise) {
    std::uint8_t buffer[4096];
    while (!stopRequested) {
        const std::int64_t now = monotonicMs();
        std::int64_t next = player.NextEventMs();
        if (const std::int64_t noiseAt = lineNoise.NextEventMs(); noiseAt >= 0)
            next = next < 0 ? noiseAt : std::min(next, noiseAt);
        int timeout = 1000;
        if (next >= 0)
            timeout = static_cast<int>(
                std::max<std::int64_t>(0, std::min<std::int64_t>(next - now, 1000)));
        pollfd p{master, POLLIN, 0};
        const int ready = poll(&p, 1, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (p.revents & POLLIN)) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
                writeSome(master, player.OnInput(buffer, static_cast<size_t>(n), workNow()));
        }
        const std::int64_t after = workNow();
        writeSome(master, player.TakeDue(after));
        if constexpr (requires { player.Tick(after); })
            player.Tick(after);
        const std::vector<std::uint8_t> noise = lineNoise.Take(after);
        if (!noise.empty() && unreadBytes(slave) < LineNoiseBacklog)
            writeSome(master, noise);
    }
}

// The capture of --replay; nothing, with the reason told, when it cannot be played.
std::optional<Capture> loadCapture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "gemsim: cannot read the capture %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    std::optional<Capture> capture = ParseCapture(text.str(), why);
    if (!capture)
        std::fprintf(stderr, "gemsim: %s, %s\n", path.c_str(), why.c_str());
    else if (capture->requestCount == 0)
        std::fprintf(stderr, "gemsim: %s holds no request: none will be answered\n", path.c_str());
    return capture;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    toolcli::Request request = toolcli::Request::Run;
    auto parsed = ParseOptions(argc, argv, error, &request);
    if (!parsed) {
        if (request == toolcli::Request::Help) {
            std::fputs(HelpText().c_str(), stdout);
            return 0;
        }
        if (request == toolcli::Request::Version) {
            std::fputs(toolcli::VersionText("gemsim").c_str(), stdout);
            return 0;
        }
        std::fputs(toolcli::WrongUseText("gemsim", error).c_str(), stderr);
        return 1;
    }
    Options options = *parsed;

    std::optional<Capture> replay;
    if (!options.replayFile.empty()) {
        replay = loadCapture(options.replayFile);
        if (!replay)
            return 2;
    }

    if (!options.stateFile.empty()) {
        std::ifstream in(options.stateFile);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            auto flags = ParseFlags(text.str());
            if (!flags) {
                std::fprintf(stderr, "gemsim: %s does not hold five hex flag bytes\n",
                             options.stateFile.c_str());
                return 2;
            }
            options.flags = *flags;
        } else if (!saveState(options.stateFile, options.flags)) {
            std::fprintf(stderr, "gemsim: cannot write %s: %s\n", options.stateFile.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }

    FILE* log = nullptr;
    if (!options.logFile.empty()) {
        log = std::fopen(options.logFile.c_str(), "a");
        if (!log) {
            std::fprintf(stderr, "gemsim: cannot open %s: %s\n", options.logFile.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "gemsim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    const char* name = ptsname(master);
    if (!name) {
        std::fprintf(stderr, "gemsim: no pseudo-terminal name: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string ptyPath = name;
    // Holding the terminal side open keeps the master readable while no tester
    // has it open, and raw mode keeps the line discipline from echoing or editing.
    const int slave = open(ptyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        std::fprintf(stderr, "gemsim: cannot open %s: %s\n", ptyPath.c_str(), std::strerror(errno));
        return 1;
    }
    makeRaw(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    if (!options.link.empty()) {
        // An earlier link is replaced; any other file at that path belongs to the user.
        struct stat existing {};
        if (lstat(options.link.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
            std::fprintf(stderr, "gemsim: %s exists and is not a symbolic link\n",
                         options.link.c_str());
            return 1;
        }
        unlink(options.link.c_str());
        if (symlink(ptyPath.c_str(), options.link.c_str()) != 0) {
            std::fprintf(stderr, "gemsim: cannot link %s: %s\n", options.link.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", ptyPath.c_str());
    std::fflush(stdout);

    const auto logFrame = [log](const char* direction, const std::vector<std::uint8_t>& frame) {
        if (!log)
            return;
        std::string line = wallStamp() + " " + direction;
        char hex[4];
        for (std::uint8_t b : frame) {
            std::snprintf(hex, sizeof hex, " %02X", b);
            line += hex;
        }
        std::fprintf(log, "%s\n", line.c_str());
        std::fflush(log);
    };

    LineNoise lineNoise(options.lineNoise, options.lineNoiseMs, workNow(), options.seed);
    int status = 0;
    if (replay) {
        Replay player(std::move(*replay),
                      options.replyDelayGiven ? std::optional<std::int64_t>(options.replyDelayMs)
                                              : std::nullopt,
                      logFrame);
        run(player, master, slave, lineNoise);
        std::fputs(player.Summary().c_str(), stderr);
        if (options.replayStrict &&
            (!player.UnmatchedRequests().empty() || !player.UnusedAnswers().empty()))
            status = 1;
    } else {
        GemSim sim(options, logFrame, [&options](const std::array<std::uint8_t, 5>& flags) {
            if (options.stateFile.empty())
                return;
            if (!saveState(options.stateFile, flags))
                std::fprintf(stderr, "gemsim: cannot save %s: %s\n", options.stateFile.c_str(),
                             std::strerror(errno));
        });
        sim.SetNoteLog([log](const std::string& text) {
            // Without a log it is told on stderr: a tester too fast is worth knowing.
            FILE* to = log ? log : stderr;
            std::fprintf(to, "%s%s %s\n", log ? "" : "gemsim: ", wallStamp().c_str(),
                         text.c_str());
            std::fflush(to);
        });
        run(sim, master, slave, lineNoise);
    }

    // Only our own link goes: another simulator may have taken the path meanwhile.
    if (!options.link.empty()) {
        char target[4096];
        const ssize_t n = readlink(options.link.c_str(), target, sizeof target);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == ptyPath)
            unlink(options.link.c_str());
    }
    if (log)
        std::fclose(log);
    close(slave);
    close(master);
    return status;
}
