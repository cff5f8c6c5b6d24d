#!/usr/bin/env python3
"""Runs a command with a pseudo-terminal as its terminal (wine makes a console
of it), waits for "Write these flags? [y/N]", types ANSWER and Return, and
prints what the program wrote, without the console's cursor and colour
sequences. Exits with the program's status, 124 when no question came.
Usage: answer-on-console.py ANSWER COMMAND [ARGS...]"""
import os
import pty
import re
import select
import sys
import time

QUESTION = "Write these flags? [y/N]"
# Wine's console draws a blank by moving the cursor on ("ESC [ n C").
FORWARD = re.compile(r"\x1b\[([0-9]*)C")
SEQUENCE = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")


def shown(raw):
    text = FORWARD.sub(lambda m: " " * int(m.group(1) or 1), raw.decode(errors="replace"))
    return SEQUENCE.sub("", text).replace("\r", "")


def read_until(fd, raw, done, seconds):
    end = time.time() + seconds
    while not done(raw) and time.time() < end:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                return raw, True
            if not chunk:
                return raw, True
            raw += chunk
    return raw, False


def main():
    answer, command = sys.argv[1], sys.argv[2:]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    raw, ended = read_until(fd, b"", lambda r: QUESTION in shown(r), 90)
    if QUESTION not in shown(raw):
        print(shown(raw))
        if not ended:
            os.kill(pid, 9)
        os.waitpid(pid, 0)
        sys.exit(124)
    # Wine's console loses what is typed before the program's read has begun
    # (the question is printed just before it): type a moment later.
    time.sleep(1)
    os.write(fd, answer.encode() + b"\r")
    raw, _ = read_until(fd, raw, lambda r: False, 60)
    _, status = os.waitpid(pid, 0)
    print(shown(raw))
    sys.exit(os.waitstatus_to_exitcode(status))


if __name__ == "__main__":
    main()
