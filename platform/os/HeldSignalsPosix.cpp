#include "platform/os/HeldSignals.h"

#include <csignal>
#include <cstdio>
#include <iostream>

namespace platform {

namespace {

constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t depth = 0; // THeldSignals alive
volatile std::sig_atomic_t held = 0;  // the first signal that came meanwhile
bool installed = false;

void endBy(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

// Only async-signal-safe calls here.
void onSignal(int signal) {
    if (depth > 0 && held == 0) {
        held = signal;
        return;
    }
    endBy(signal); // a second one, or none held: at once
}

} // namespace

THeldSignals::THeldSignals() {
    if (!installed) {
        installed = true;
        for (const int signal : Signals) {
            struct sigaction old {};
            ::sigaction(signal, nullptr, &old);
            if (old.sa_handler == SIG_IGN)
                continue; // started to ignore it (nohup): it stays ignored
            struct sigaction action {};
            action.sa_handler = onSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            ::sigaction(signal, &action, nullptr);
        }
    }
    depth = depth + 1;
}

THeldSignals::~THeldSignals() {
    depth = depth - 1;
    if (depth == 0 && held != 0) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        endBy(held);
    }
}

int THeldSignals::Held() {
    return held;
}

} // namespace platform
