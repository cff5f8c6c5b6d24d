"""Drives the running Dorvik with key events while the Orca screen reader
listens, and checks what Orca says.

Runs inside a private session bus and X server (atspi-end-to-end.sh --orca): starts
the accessibility bus and its registry, gemsim behind COM2, a copy of dorvik
beside a gem.dat of 40 names, and Orca as orca-listening.py starts it.

Usage: orca-speech.py DORVIK GEMSIM [LOG]   (LOG keeps Orca's debug log)
"""
import importlib
import sys

sr = importlib.import_module("screen-reader")
orca = importlib.import_module("orca-listening")
Atspi = sr.Atspi

NAMES = [f"flag {i:02d}" for i in range(40)]


def speech(dorvik, gemsim, work, start, step):
    sr.start_accessibility_bus(start)
    link, _ = sr.start_gemsim(start, gemsim, work)
    env = orca.private_env(work)
    # Orca first, as on a desktop where it runs before the program starts.
    orca.start_orca(start, work, env)

    app = sr.app_of(sr.start_dorvik(start, dorvik, work, NAMES, dict(env, DORVIK_COM2=link)))
    sr.wait_for("the flag list", lambda: sr.find(
        app, lambda a: a.get_role() == Atspi.Role.LIST))
    sr.activate_window(app)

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
    for what, key, said in step.heard:
        print(f"{what} ({key}): Orca said {said}")
    return 0


def main(dorvik, gemsim, keep_log=None):
    return orca.run("dorvik-orca-",
                    lambda work, start, step: speech(dorvik, gemsim, work, start, step), keep_log)

if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
