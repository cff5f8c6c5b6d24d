#pragma once
// A fresh pseudo-terminal for tests: its device path is a real serial-like
// device that exists, and the test holds the other end (the "converter").
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

class Pty {
public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        // A program the test starts must not hold the test's end: closing it
        // is how a test pulls the converter out.
        if (master_ >= 0)
            fcntl(master_, F_SETFD, FD_CLOEXEC);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            path_ = ptsname(master_);
    }
    ~Pty() { HangUp(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Empty when the terminal could not be made.
    const std::string& Path() const { return path_; }
    int Master() const { return master_; }
    // Closes the test's end, as a converter pulled out does.
    void HangUp() {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string path_;
};
