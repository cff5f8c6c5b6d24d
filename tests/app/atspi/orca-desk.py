"""What a keyboard user hears from Orca on the desk: the start found by Tab
with its key, the current row spoken on the way into the list, one box for
one port choice, the window's role and the names editor's text field.

Runs like orca-speech.py (atspi-end-to-end.sh --orca-desk): Orca listening
with its debug log, gemsim behind COM2, COM3 at a device that is not there.

Usage: orca-desk.py DORVIK GEMSIM [LOG]   (LOG keeps Orca's debug log)
"""
import importlib
import sys

sr = importlib.import_module("screen-reader")
orca = importlib.import_module("orca-listening")
Atspi = sr.Atspi
press = orca.press

NAMES = [f"flag {i:02d}" for i in range(40)]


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


def desk(dorvik, gemsim, work, start, step):
    sr.start_accessibility_bus(start)
    link, _ = sr.start_gemsim(start, gemsim, work)
    env = orca.private_env(work)
    orca.start_orca(start, work, env)
    log = orca.log_of(work)
    spoken = orca.spoken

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
    for what, key, s in step.heard:
        print(f"{what} ({key}): Orca said {s}")
    return 0


def main(dorvik, gemsim, keep_log=None):
    return orca.run("dorvik-orca-desk-",
                    lambda work, start, step: desk(dorvik, gemsim, work, start, step),
                    keep_log, last=30)

if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
