#include "platform/os/ExitChain.h"

#include <cstdlib>

namespace platform {

namespace {
TExitProc head = nullptr;
bool atExitHooked = false;

void runAtExit() {
    RunExitProcs();
}
} // namespace

TExitProc ExitProc() {
    return head;
}

void SetExitProc(TExitProc proc) {
    head = proc;
    if (proc && !atExitHooked) {
        atExitHooked = true;
        std::atexit(runAtExit);
    }
}

void RunExitProcs() {
    // Each procedure puts its predecessor back at the head while it runs.
    while (TExitProc proc = head) {
        head = nullptr;
        proc();
    }
}

} // namespace platform
