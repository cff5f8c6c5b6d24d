"""What a keyboard user hears from Orca on the desk: the start found by Tab
with its key, the current row spoken on the way into the list, one box for
one port choice, the window's role and the names editor's text field.

Runs like orca-speech.py (atspi-end-to-end.sh --orca-desk): Orca listening
with its debug log, gemsim behind COM2, COM3 at a device that is not there.

Usage: orca-desk.py DORVIK GEMSIM [LOG]   (LOG keeps Orca's debug log)
"""
import importlib.util
import os
import re
import shutil
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))


def load(name, file):
    spec = importlib.util.spec_from_file_location(name, os.path.join(here, file))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


sr = load("screen_reader", "screen-reader.py")
orca = load("orca_speech", "orca-speech.py")
Atspi = sr.Atspi

NAMES = [f"flag {i:02d}" for i in range(40)]
KEYS = {"Tab": 0xFF09, "Down": 0xFF54, "Return": 0xFF0D, "F5": 0xFFC2, "Escape": 0xFF1B,
        "q": 0x71, "Space": 0x20}
# Modifiers are held by their key codes (a key symbol is pressed and released
# at once): those of the virtual X server's keyboard.
MODIFIER_CODES = {"Alt": 64, "Control": 37}


# Orca's own start as orca-speech.py gives it, and one more change: Orca looks
# for other screen readers of this user on the whole machine and stops when it
# finds one; here it looks among the ones this test started only, so that a
# test of another checkout running beside it does not stop this one.
ORCA_OF_THIS_TEST = """
import os, subprocess
real_popen = subprocess.Popen
def popen(args, *rest, **kw):
    if isinstance(args, str) and args.startswith("pgrep -u ") and args.endswith(" -x orca"):
        args = "pgrep -x orca -P %d" % os.getppid()
    return real_popen(args, *rest, **kw)
subprocess.Popen = popen
""" + orca.ORCA_LINE_BUFFERED


def spoken(log):
    """What Orca said, line by line (a text may hold an apostrophe)."""
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            return re.findall(r"SPEECH OUTPUT: '(.*)'\s*\{", f.read())
    except OSError:
        return []


def press(*keys):
    """A key, or a chord: the modifiers held while the last key is pressed."""
    *held, key = keys
    for k in held:
        Atspi.generate_keyboard_event(MODIFIER_CODES[k], None, Atspi.KeySynthType.PRESS)
    Atspi.generate_keyboard_event(KEYS[key], None, Atspi.KeySynthType.SYM)
    for k in reversed(held):
        Atspi.generate_keyboard_event(MODIFIER_CODES[k], None, Atspi.KeySynthType.RELEASE)


def boxes_of(app):
    """The message boxes the program shows."""
    app.clear_cache()
    shown = []
    for i in range(app.get_child_count()):
        w = app.get_child_at_index(i)
        if w is not None and w.get_role() in (Atspi.Role.ALERT, Atspi.Role.DIALOG) and \
                w.get_state_set().contains(Atspi.StateType.SHOWING):
            shown.append(w)
    return shown


def main(dorvik, gemsim, keep_log=None):
    work = tempfile.mkdtemp(prefix="dorvik-orca-desk-")
    children = []
    log = os.path.join(work, "orca-debug.log")

    def start(args, **kw):
        p = sr.subprocess.Popen(args, **kw)
        children.append(p)
        return p

    heard = []

    def step(what, keys, expect, timeout=20.0):
        before = len(spoken(log))
        press(*keys)
        end = time.monotonic() + timeout
        said = []
        while time.monotonic() < end:
            sr.pump()
            said = spoken(log)[before:]
            if expect(" ".join(said)):
                heard.append((what, "+".join(keys), said))
                return said
            time.sleep(0.1)
        raise sr.Failure(f"{what}: after {'+'.join(keys)} Orca said {said}")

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
        start([sys.executable, "-c", ORCA_OF_THIS_TEST, log, "-u",
               os.path.join(home, "orca")], env=env, stdout=sr.subprocess.DEVNULL,
              stderr=sr.subprocess.DEVNULL)
        sr.wait_for("Orca to start", lambda: os.path.exists(log) and os.path.getsize(log) > 0)
        sr.wait_for("Orca to be ready", lambda: orca.orca_ready(log))

        dorvik_proc = sr.start_dorvik(start, dorvik, work, NAMES, dict(env, DORVIK_COM2=link))
        app = sr.app_of(dorvik_proc)
        sr.wait_for("the flag list", lambda: sr.find(
            app, lambda a: a.get_role() == Atspi.Role.LIST))
        sr.activate_window(app)

        # The main window is a window (a frame), not a filler.
        app.clear_cache()
        roles = [app.get_child_at_index(i).get_role() for i in range(app.get_child_count())]
        if Atspi.Role.FRAME not in roles:
            raise sr.Failure(f"the main window's role: {roles}")

        # Tab round: chooser -> Edit... -> the start (its name, state and key)
        # -> the list (the row that shows the focus, its state and place).
        step("Tab to Edit...", ["Tab"], lambda s: "Edit..." in s)
        step("Tab to the start", ["Tab"],
             lambda s: "Start GEM Diagnostic" in s and "not pressed" in s and "(F5)" in s)
        step("Tab to the list", ["Tab"],
             lambda s: "Configuration flags" in s and "flag 00" in s and "1 of 40" in s
             and "not checked" in s)
        step("Tab to the chooser", ["Tab"], lambda s: "Comport 2" in s)
        step("Tab to Edit... again", ["Tab"], lambda s: "Edit..." in s)
        step("Tab to the start again", ["Tab"], lambda s: "Start GEM Diagnostic" in s)
        step("Space on the start starts", ["Space"], lambda s: "Stop GEM Diagnostic" in s)
        step("Tab into the list after the read", ["Tab"],
             lambda s: "flag 00" in s and "1 of 40" in s and "checked" in s)
        # Down makes the row the focus was shown on the current one: told again.
        step("Down to the first row", ["Down"], lambda s: "flag 00" in s and "1 of 40" in s)
        step("Down to the second row", ["Down"], lambda s: "flag 01" in s and "2 of 40" in s)
        # Round the tab order once more: back in the list, the current row.
        step("Tab out to the chooser", ["Tab"], lambda s: "Comport 2" in s)
        step("Tab to Edit...", ["Tab"], lambda s: "Edit..." in s)
        step("Tab to the start", ["Tab"], lambda s: "GEM Diagnostic" in s)
        step("Tab into the list, the current row", ["Tab"],
             lambda s: "flag 01" in s and "2 of 40" in s)

        # One port choice, one box: Comport 3 has no device.
        step("Tab to the chooser", ["Tab"], lambda s: "Comport 2" in s)
        step("Alt+Down opens the list", ["Alt", "Down"], lambda s: "4 items" in s or "Comport" in s)
        step("Down to Comport 3", ["Down"], lambda s: "Comport 3" in s)
        before = len(spoken(log))
        step("Return chooses it: the box", ["Return"], lambda s: "Error opening COM3" in s)
        # Abort (Escape answers the box so); once no box is left, Tab reaches
        # "Edit..." in the window. A second box would take that Tab.
        step("Escape aborts", ["Escape"], lambda s: "escape" in s)
        sr.wait_for("the box to close", lambda: not boxes_of(app))
        sr.activate_window(app)  # no window manager gives the window back its focus
        said = step("Tab reaches Edit...", ["Tab"], lambda s: "Edit..." in s or "push button" in s)
        boxes = " ".join(spoken(log)[before:]).count("Error opening COM3")
        if "Edit..." not in " ".join(said) or boxes != 1:
            raise sr.Failure(f"one choice of Comport 3 gave {boxes} boxes, then Tab: {said}")

        # The names editor's text field is named.
        step("Return on Edit... opens the editor", ["Return"], lambda s: "Flag names" in s)
        step("Escape closes it", ["Escape"], lambda s: "escape" in s)
        sr.wait_for("the editor to close", lambda: not boxes_of(app))
        sr.activate_window(app)

        # Ctrl+Q closes the window, and with it the program.
        press("Control", "q")
        sr.wait_for("the program to end", lambda: dorvik_proc.poll() is not None)
        if dorvik_proc.returncode != 0:
            raise sr.Failure(f"after Ctrl+Q the program ended with {dorvik_proc.returncode}")
        for what, key, s in heard:
            print(f"{what} ({key}): Orca said {s}")
        return 0
    except sr.Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        for what, key, s in heard:
            print(f"  {what} ({key}): {s}", file=sys.stderr)
        print("Orca said:", spoken(log)[-30:], file=sys.stderr)
        return 1
    finally:
        if keep_log and os.path.exists(log):
            shutil.copy(log, keep_log)
        sr.stop_all(children)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
