"""Orca listening beside the program under test, for the scripts that check
what it says (orca-speech.py, orca-desk.py).

Orca runs with its speech going nowhere (no speech server runs) and its debug
log on, line buffered, in a home of the test's own. Every "SPEECH OUTPUT" line
of that log is what a user would hear.
"""
import importlib
import os
import re
import shutil
import subprocess
import sys

sr = importlib.import_module("screen-reader")

KEYS = {"Tab": 0xFF09, "Down": 0xFF54, "Return": 0xFF0D, "F5": 0xFFC2, "Escape": 0xFF1B,
        "q": 0x71, "Space": 0x20}
# Modifiers are held by their key codes (a key symbol is pressed and released
# at once): those of the virtual X server's keyboard.
MODIFIER_CODES = {"Alt": 64, "Control": 37}

# Orca's own start, with its debug log opened line buffered (it opens it
# fully buffered, and the last lines would wait in the buffer), and blind to
# other Orcas: Orca will not start, or stops, while any other Orca of this
# user runs on the machine, even one on another display and bus (another
# test's, another user session's of the same account). It asks twice: by its
# own otherOrcas() and by pgrep over the whole machine; here both answers
# hold only the Orcas this test started, so that the Orca of a test running
# beside this one stops neither.
ORCA_OF_THIS_TEST = """
import builtins, os, runpy, subprocess, sys
real_popen = subprocess.Popen
def popen(args, *rest, **kw):
    if isinstance(args, str) and args.startswith("pgrep -u ") and args.endswith(" -x orca"):
        args = "pgrep -x orca -P %d" % os.getppid()
    return real_popen(args, *rest, **kw)
subprocess.Popen = popen
log = sys.argv[1]
real_open = builtins.open
def open_line_buffered(file, mode="r", *args, **kw):
    if file == log and "w" in mode and not args and "buffering" not in kw:
        return real_open(file, mode, 1, **kw)
    return real_open(file, mode, *args, **kw)
builtins.open = open_line_buffered
sys.argv = ["orca", "--debug-file", log] + sys.argv[2:]
orca = runpy.run_path("/usr/bin/orca", run_name="orca_start")
orca["main"].__globals__["otherOrcas"] = lambda: []
sys.exit(orca["main"]())
"""


def log_of(work):
    return os.path.join(work, "orca-debug.log")


def private_env(work):
    """The environment with a home, runtime folder and XDG folders of the
    test's own, so that no settings of the user's reach Orca or the program."""
    home = os.path.join(work, "home")
    os.mkdir(home)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, 0o700, exist_ok=True)
    return dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
                XDG_CONFIG_HOME=os.path.join(home, ".config"),
                XDG_DATA_HOME=os.path.join(home, ".local", "share"))


def spoken(log):
    """What Orca said, line by line (a text may hold an apostrophe)."""
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            return re.findall(r"SPEECH OUTPUT: '(.*)'\s*\{", f.read())
    except OSError:
        return []


def log_tail(log, lines=8):
    """The last lines of Orca's debug log, for a step that gave up."""
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()[-lines:]
    except OSError as e:
        return [f"no log: {e}"]


def orca_ready(log):
    """Orca has started listening: it logs its start-up and, at its end, what it says."""
    with open(log, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return "SPEECH OUTPUT" in text or "Orca is ready" in text or "ORCA: Ready" in text


def start_orca(start, work, env):
    """Orca, started and ready; on giving up, says whether it still runs and
    the end of its log."""
    log = log_of(work)
    orca = start([sys.executable, "-c", ORCA_OF_THIS_TEST, log, "-u",
                  os.path.join(env["HOME"], "orca")], env=env, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)

    def orca_seen():
        state = "running" if orca.poll() is None else f"ended with {orca.returncode}"
        return {"orca": state, "log": log_tail(log)}

    sr.wait_for("Orca to start", lambda: os.path.exists(log) and os.path.getsize(log) > 0,
                seen=orca_seen)
    sr.wait_for("Orca to be ready", lambda: orca_ready(log), seen=orca_seen)
    return orca


def press(*keys):
    """A key, or a chord: the modifiers held while the last key is pressed."""
    *held, key = keys
    for k in held:
        sr.Atspi.generate_keyboard_event(MODIFIER_CODES[k], None, sr.Atspi.KeySynthType.PRESS)
    sr.Atspi.generate_keyboard_event(KEYS[key], None, sr.Atspi.KeySynthType.SYM)
    for k in reversed(held):
        sr.Atspi.generate_keyboard_event(MODIFIER_CODES[k], None, sr.Atspi.KeySynthType.RELEASE)


class Steps:
    """Keys pressed one step at a time, each waiting for what Orca says after
    it; heard holds (what, keys, said) of the steps done."""

    def __init__(self, log):
        self.log = log
        self.heard = []

    def __call__(self, what, keys, expect, timeout=None):
        keys = [keys] if isinstance(keys, str) else list(keys)
        before = len(spoken(self.log))
        press(*keys)
        said = sr.wait_for(f"{what} (after {'+'.join(keys)})",
                           lambda: (lambda s: s if expect(" ".join(s)) else None)(
                               spoken(self.log)[before:]),
                           timeout=timeout or sr.DEADLINE,
                           seen=lambda: spoken(self.log)[before:])
        self.heard.append((what, "+".join(keys), said))
        return said


def run(prefix, body, keep_log=None, last=None):
    """sr.run for a test that Orca listens to: body(work, start, step), step
    the test's Steps on Orca's log. On a failure, tells the steps done and
    what Orca said (its last `last` texts, or all); keeps Orca's log at
    keep_log when given."""
    steps = []

    def begin(work, start, _):
        steps.append(Steps(log_of(work)))
        return body(work, start, steps[0])

    def told(work):
        for what, key, said in steps[0].heard if steps else []:
            print(f"  {what} ({key}): {said}", file=sys.stderr)
        said = spoken(log_of(work))
        print("Orca said:", said[-last:] if last else said, file=sys.stderr)

    def keep(work):
        if keep_log and os.path.exists(log_of(work)):
            shutil.copy(log_of(work), keep_log)

    return sr.run(prefix, begin, on_failure=told, before_stop=keep)
