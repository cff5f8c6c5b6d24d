"""Drives the running Dorvik with key events while the Orca screen reader
listens, and checks what Orca says.

Runs inside a private session bus and X server (atspi-end-to-end.sh --orca): starts
the accessibility bus and its registry, gemsim behind COM2, a copy of dorvik
beside a gem.dat of 40 names, and Orca with its speech going nowhere (no
speech server runs) and its debug log on, line buffered. Every "SPEECH
OUTPUT" line of that log is what a user would hear.

Usage: orca-speech.py DORVIK GEMSIM [LOG]   (LOG keeps Orca's debug log)
"""
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("screen_reader",
                                              os.path.join(here, "screen-reader.py"))
sr = importlib.util.module_from_spec(spec)
spec.loader.exec_module(sr)
Atspi = sr.Atspi

NAMES = [f"flag {i:02d}" for i in range(40)]
KEYS = {"Tab": 0xFF09, "Down": 0xFF54, "Return": 0xFF0D, "F5": 0xFFC2}

# Orca's own start, with its debug log opened line buffered (it opens it
# fully buffered, and the last lines would wait in the buffer), and blind to
# other Orcas.
ORCA_LINE_BUFFERED = """
import builtins, runpy, sys
log = sys.argv[1]
real_open = builtins.open
def open_line_buffered(file, mode="r", *args, **kw):
    if file == log and "w" in mode and not args and "buffering" not in kw:
        return real_open(file, mode, 1, **kw)
    return real_open(file, mode, *args, **kw)
builtins.open = open_line_buffered
sys.argv = ["orca", "--debug-file", log] + sys.argv[2:]
# Orca will not start while any other Orca of this user runs on the machine,
# even one on another display and bus (another test's, another user session's
# of the same account): this one, alone on its own bus, minds only itself.
orca = runpy.run_path("/usr/bin/orca", run_name="orca_start")
orca["main"].__globals__["otherOrcas"] = lambda: []
sys.exit(orca["main"]())
"""


def spoken(log):
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            return re.findall(r"SPEECH OUTPUT: '([^']*)'", f.read())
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


def main(dorvik, gemsim, keep_log=None):
    work = tempfile.mkdtemp(prefix="dorvik-orca-")
    children = []
    log = os.path.join(work, "orca-debug.log")

    def start(args, **kw):
        p = subprocess.Popen(args, **kw)
        children.append(p)
        return p

    try:
        sr.start_accessibility_bus(start)
        link, _ = sr.start_gemsim(start, gemsim, work)
        home = os.path.join(work, "home")
        os.mkdir(home)
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, 0o700, exist_ok=True)
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))

        # Orca first, as on a desktop where it runs before the program starts.
        orca = start([sys.executable, "-c", ORCA_LINE_BUFFERED, log, "-u",
                      os.path.join(home, "orca")], env=env, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)

        def orca_seen():
            state = "running" if orca.poll() is None else f"ended with {orca.returncode}"
            return {"orca": state, "log": log_tail(log)}

        sr.wait_for("Orca to start", lambda: os.path.exists(log) and os.path.getsize(log) > 0,
                    seen=orca_seen)
        sr.wait_for("Orca to be ready", lambda: orca_ready(log), seen=orca_seen)

        app = sr.app_of(sr.start_dorvik(start, dorvik, work, NAMES, dict(env, DORVIK_COM2=link)))
        sr.wait_for("the flag list", lambda: sr.find(
            app, lambda a: a.get_role() == Atspi.Role.LIST))
        sr.activate_window(app)

        results = []

        def step(what, key, expect, timeout=sr.DEADLINE):
            before = len(spoken(log))
            Atspi.generate_keyboard_event(KEYS[key], None, Atspi.KeySynthType.SYM)
            said = sr.wait_for(f"{what} (after {key})",
                               lambda: (lambda s: s if expect(" ".join(s)) else None)(
                                   spoken(log)[before:]),
                               timeout=timeout, seen=lambda: spoken(log)[before:])
            results.append((what, key, said))
            return said

        # The focus starts in the port chooser; round the tab order once.
        step("Tab to Edit...", "Tab", lambda s: "Edit..." in s)
        step("Tab to the start", "Tab", lambda s: "Start GEM Diagnostic" in s)
        step("Tab to the list", "Tab", lambda s: "Configuration flags" in s)
        step("Tab to the port chooser", "Tab", lambda s: "Comport 2" in s)
        step("F5 starts", "F5", lambda s: "Stop GEM Diagnostic" in s or "pressed" in s)
        step("Tab to Edit... again", "Tab", lambda s: "Edit..." in s)
        step("Tab to the start again", "Tab", lambda s: "Stop GEM Diagnostic" in s)
        step("Tab to the list again", "Tab", lambda s: "Configuration flags" in s)
        step("Down to the first row", "Down",
             lambda s: "flag 00" in s and "1 of 40" in s and "checked" in s)
        step("Return toggles it", "Return", lambda s: "not checked" in s)
        for what, key, said in results:
            print(f"{what} ({key}): Orca said {said}")
        return 0
    except sr.Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        print("Orca said:", spoken(log), file=sys.stderr)
        return 1
    finally:
        if keep_log and os.path.exists(log):
            shutil.copy(log, keep_log)
        sr.stop_all(children)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
