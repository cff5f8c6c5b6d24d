"""Drives the running Dorvik with key events while the Orca screen reader
listens, and checks what Orca says.

Runs inside a private session bus and X server (orca-end-to-end.sh): starts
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
import signal
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("screen_reader",
                                              os.path.join(here, "screen-reader.py"))
sr = importlib.util.module_from_spec(spec)
spec.loader.exec_module(sr)
Atspi = sr.Atspi

NAMES = [f"flag {i:02d}" for i in range(40)]
KEYS = {"Tab": 0xFF09, "Down": 0xFF54, "Return": 0xFF0D, "F5": 0xFFC2}

# Orca's own start, with its debug log opened line buffered (it opens it
# fully buffered, and the last lines would wait in the buffer).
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
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


def spoken(log):
    try:
        with open(log, encoding="utf-8", errors="replace") as f:
            return re.findall(r"SPEECH OUTPUT: '([^']*)'", f.read())
    except OSError:
        return []


def main(dorvik, gemsim, keep_log=None):
    work = tempfile.mkdtemp(prefix="dorvik-orca-")
    children = []
    log = os.path.join(work, "orca-debug.log")

    def start(args, **kw):
        p = subprocess.Popen(args, **kw)
        children.append(p)
        return p

    try:
        start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        sr.wait_for("the accessibility bus", sr.a11y_bus_up)
        start(["/usr/libexec/at-spi2-registryd"])
        Atspi.init()

        state_file = os.path.join(work, "gem.state")
        link = os.path.join(work, "com2")
        start([gemsim, "--link", link, "--state", state_file], stdout=subprocess.DEVNULL)
        sr.wait_for("gemsim", lambda: os.path.exists(link))

        shutil.copy(dorvik, work)
        if os.path.exists(dorvik + ".map"):
            shutil.copy(dorvik + ".map", work)
        with open(os.path.join(work, "gem.dat"), "wb") as f:
            f.write("".join(n + "\r\n" for n in NAMES).encode("latin-1"))
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))

        # Orca first, as on a desktop where it runs before the program starts.
        start([sys.executable, "-c", ORCA_LINE_BUFFERED, log, "-u",
               os.path.join(home, "orca")], env=env, stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL)
        sr.wait_for("Orca to start", lambda: os.path.exists(log) and os.path.getsize(log) > 0)
        sr.wait_for("Orca to be ready",
                    lambda: "Orca is ready" in open(log, errors="replace").read()
                    or "ORCA: Ready" in open(log, errors="replace").read()
                    or len(spoken(log)) > 0)

        app_env = dict(env, DORVIK_COM2=link, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR="1")
        app_proc = start([os.path.join(work, os.path.basename(dorvik))], env=app_env)

        def the_app():
            desktop = Atspi.get_desktop(0)
            desktop.clear_cache()
            for i in range(desktop.get_child_count()):
                a = desktop.get_child_at_index(i)
                if a is not None and a.get_process_id() == app_proc.pid:
                    return a
            return None

        app = sr.wait_for("dorvik on the accessibility bus", the_app)
        sr.wait_for("the flag list", lambda: sr.find(
            app, lambda a: a.get_role() == Atspi.Role.LIST))
        app.clear_cache()
        frame = next(w for w in (app.get_child_at_index(i) for i in range(app.get_child_count()))
                     if w.get_name() == "Dorvik")
        box = Atspi.Component.get_extents(frame, Atspi.CoordType.SCREEN)
        # Without a window manager a click activates the window (on the
        # panel's empty corner, right of the toggle: nothing there takes it).
        Atspi.generate_mouse_event(box.x + 430, box.y + 38, "b1c")
        sr.wait_for("the window to be active", lambda: frame.clear_cache()
                    or frame.get_state_set().contains(Atspi.StateType.ACTIVE))

        results = []

        def step(what, key, expect, timeout=20.0):
            before = len(spoken(log))
            Atspi.generate_keyboard_event(KEYS[key], None, Atspi.KeySynthType.SYM)
            end = time.monotonic() + timeout
            said = []
            while time.monotonic() < end:
                sr.pump()
                said = spoken(log)[before:]
                if any(expect(s) for s in said):
                    results.append((what, key, said))
                    return said
                time.sleep(0.1)
            raise sr.Failure(f"{what}: after {key} Orca said {said}")

        # The focus starts in the port chooser; round the tab order once.
        step("Tab to Edit...", "Tab", lambda s: "Edit..." in s)
        step("Tab to the list", "Tab", lambda s: "Configuration flags" in s)
        step("Tab to the port chooser", "Tab", lambda s: "Comport 2" in s)
        step("F5 starts", "F5", lambda s: "Stop GEM Diagnostic" in s or "pressed" in s)
        step("Tab to Edit... again", "Tab", lambda s: "Edit..." in s)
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
        for p in reversed(children):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
