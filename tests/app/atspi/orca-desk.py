"""What a keyboard user hears from Orca on the desk: the start found by Tab
with its key, the current row spoken on the way into the list, one box for
one port choice, the window's role and the names editor's text field.

Runs like orca-speech.py (atspi-end-to-end.sh --orca-desk): Orca listening
with its debug log, gemsim behind COM2, COM3 at a device that is not there.

Usage: orca-desk.py DORVIK GEMSIM [LOG]   (LOG keeps Orca's debug log)
"""
import importlib.util
import os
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
        "Alt": 0xFFE9, "Control": 0xFFE3, "q": 0x71, "Space": 0x20}


def press(*keys):
    """A key, or a chord: the modifiers held while the last key is pressed."""
    *held, key = keys
    for k in held:
        Atspi.generate_keyboard_event(KEYS[k], None, Atspi.KeySynthType.PRESS | Atspi.KeySynthType.SYM)
    Atspi.generate_keyboard_event(KEYS[key], None, Atspi.KeySynthType.SYM)
    for k in reversed(held):
        Atspi.generate_keyboard_event(KEYS[k], None, Atspi.KeySynthType.RELEASE | Atspi.KeySynthType.SYM)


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
        before = len(orca.spoken(log))
        press(*keys)
        end = time.monotonic() + timeout
        said = []
        while time.monotonic() < end:
            sr.pump()
            said = orca.spoken(log)[before:]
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
        start([sys.executable, "-c", orca.ORCA_LINE_BUFFERED, log, "-u",
               os.path.join(home, "orca")], env=env, stdout=sr.subprocess.DEVNULL,
              stderr=sr.subprocess.DEVNULL)
        sr.wait_for("Orca to start", lambda: os.path.exists(log) and os.path.getsize(log) > 0)
        sr.wait_for("Orca to be ready", lambda: orca.orca_ready(log))

        app = sr.app_of(sr.start_dorvik(start, dorvik, work, NAMES, dict(env, DORVIK_COM2=link)))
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
             lambda s: "Start GEM Diagnostic" in s and "F5" in s and "not pressed" in s)
        step("Tab to the list", ["Tab"],
             lambda s: "Configuration flags" in s and "flag 00" in s and "1 of 40" in s
             and "not checked" in s)
        step("Tab to the chooser", ["Tab"], lambda s: "Comport 2" in s)
        step("Tab to Edit... again", ["Tab"], lambda s: "Edit..." in s)
        step("Tab to the start again", ["Tab"], lambda s: "Start GEM Diagnostic" in s)
        step("Space on the start starts", ["Space"], lambda s: "Stop GEM Diagnostic" in s)
        step("Tab into the list after the read", ["Tab"],
             lambda s: "flag 00" in s and "1 of 40" in s and "checked" in s)
        step("Down to the second row", ["Down"], lambda s: "flag 01" in s and "2 of 40" in s)
        # Round the tab order once more: back in the list, the current row.
        step("Tab out to the chooser", ["Tab"], lambda s: "Comport 2" in s)
        step("Tab to Edit...", ["Tab"], lambda s: "Edit..." in s)
        step("Tab to the start", ["Tab"], lambda s: "GEM Diagnostic" in s)
        step("Tab into the list, the current row", ["Tab"],
             lambda s: "flag 01" in s and "2 of 40" in s)

        # One port choice, one box: Comport 3 has no device.
        step("Tab to the chooser", ["Tab"], lambda s: "Comport 2" in s)
        step("Alt+Down opens the list", ["Alt", "Down"], lambda s: "Comport" in s)
        step("Down to Comport 3", ["Down"], lambda s: "Comport 3" in s)
        said = step("Return chooses it: the box", ["Return"], lambda s: "Error opening COM3" in s)
        # Abort (Escape answers the box as Abort), then a key that reaches the
        # window only when no box is left: its speech is the marker.
        step("Escape aborts", ["Escape"], lambda s: "Comport 3" in s or "Error opening" in s)
        said = step("Tab reaches Edit...", ["Tab"], lambda s: "Edit..." in s or "Retry" in s)
        boxes = sum(x.count("Error opening COM3") for _, _, w in heard for x in w)
        if "Retry" in " ".join(said) or boxes != 1:
            raise sr.Failure(f"one choice of Comport 3 gave {boxes} boxes: {heard[-4:]}")

        # The names editor's text field is named.
        step("Return on Edit... opens the editor", ["Return"], lambda s: "Flag names" in s)
        step("Escape closes it", ["Escape"], lambda s: "Edit..." in s)
        for what, key, s in heard:
            print(f"{what} ({key}): Orca said {s}")
        return 0
    except sr.Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        for what, key, s in heard:
            print(f"  {what} ({key}): {s}", file=sys.stderr)
        print("Orca said:", orca.spoken(log)[-30:], file=sys.stderr)
        return 1
    finally:
        if keep_log and os.path.exists(log):
            shutil.copy(log, keep_log)
        sr.stop_all(children)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
