"""Reads the running Dorvik as a screen reader does, over AT-SPI.

Runs inside a private session bus and X server (atspi-end-to-end.sh): starts
the accessibility bus and its registry, gemsim behind COM2 and a copy of
dorvik beside a gem.dat of its own; presses F5 as a key event; then checks
that the flag list holds the 16 rows named as in gem.dat with the module's
states, described by their places, that the panel is not a window, that
the start is announced, that the "Toggle" action of a row writes its bit to
gemsim and the row's state follows, heard as an event, and that the toggle
button's own action stops and starts as F5 does.

The other scripts here take its steps and run() (importlib.import_module
("screen-reader"), this folder being the first on their path).

Usage: screen-reader.py DORVIK GEMSIM
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

NAMES = [f"flag {i:02d} of the test" for i in range(16)]
F5 = 0xFFC2  # the X key symbol
# Seconds for any one step. The steps take well under one on an idle machine;
# on a loaded one (CI's two cores under a sanitizer build, other work beside
# it) the programs waited for start many times slower, so the bound is wide and
# only a step that never comes costs the whole wait.
DEADLINE = 120.0


class Failure(Exception):
    pass


def pump():
    """Lets the listeners run."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, check, timeout=DEADLINE, seen=None):
    """Waits for check() to answer something true; polls, events in between.
    On giving up, says what it last saw: seen() when given, else check()'s
    last answer."""
    start = time.monotonic()
    end = start + timeout
    while True:
        pump()
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            saw = seen() if seen else value
            raise Failure(f"timed out after {time.monotonic() - start:.0f} s waiting for "
                          f"{what}; saw: {saw!r}")
        time.sleep(0.05)


def a11y_bus_up():
    try:
        bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                      None, Gio.DBusCallFlags.NONE, 1000, None)
        return True
    except GLib.Error:
        return False


def states(acc):
    acc.clear_cache()
    s = acc.get_state_set()
    return {name for name, t in (("checked", Atspi.StateType.CHECKED),
                                 ("mixed", Atspi.StateType.INDETERMINATE),
                                 ("enabled", Atspi.StateType.ENABLED),
                                 ("focused", Atspi.StateType.FOCUSED),
                                 ("selected", Atspi.StateType.SELECTED)) if s.contains(t)}


def find(acc, match):
    """The first accessible under acc (acc included) that match accepts."""
    todo = [acc]
    while todo:
        a = todo.pop(0)
        if a is None:
            continue
        if match(a):
            return a
        a.clear_cache()
        todo.extend(a.get_child_at_index(i) for i in range(a.get_child_count()))
    return None


def rows_of(lst):
    lst.clear_cache()
    return [lst.get_child_at_index(i) for i in range(lst.get_child_count())]


def start_accessibility_bus(start):
    """The accessibility bus and its registry, as a desktop session has them."""
    start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    wait_for("the accessibility bus", a11y_bus_up)
    start(["/usr/libexec/at-spi2-registryd"])
    Atspi.init()
    wait_for("the registry", lambda: Atspi.get_desktop(0).get_child_count() >= 0)


def start_gemsim(start, gemsim, work, *options):
    """gemsim behind a pseudo-terminal, with options of its own after its
    link and state file; the link and the state file."""
    state_file = os.path.join(work, "gem.state")
    link = os.path.join(work, "com2")
    start([gemsim, "--link", link, "--state", state_file, *options], stdout=subprocess.DEVNULL)
    wait_for("gemsim", lambda: os.path.exists(link))
    return link, state_file


def start_dorvik(start, dorvik, work, names, env):
    """A copy of the program, so gem.dat beside it (the names) is the test's own."""
    shutil.copy(dorvik, work)
    if os.path.exists(dorvik + ".map"):
        shutil.copy(dorvik + ".map", work)
    with open(os.path.join(work, "gem.dat"), "wb") as f:
        f.write("".join(n + "\r\n" for n in names).encode("latin-1"))
    env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
               QT_SCALE_FACTOR="1")
    # The other ports at devices that are not there, whatever the caller's
    # environment maps (the caller names COM2).
    for n in (1, 3, 4):
        env[f"DORVIK_COM{n}"] = os.path.join(work, f"no-device-{n}")
    # A runtime folder of the test's own (the trace facility's socket lives there).
    env["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
    os.makedirs(env["XDG_RUNTIME_DIR"], 0o700, exist_ok=True)
    return start([os.path.join(work, os.path.basename(dorvik))], env=env)


def app_of(proc):
    """The accessible application of the process, once it is on the bus."""
    def the_app():
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        for i in range(desktop.get_child_count()):
            a = desktop.get_child_at_index(i)
            if a is not None and a.get_process_id() == proc.pid:
                return a
        return None
    return wait_for("dorvik on the accessibility bus", the_app)


def activate_window(app):
    """Without a window manager a click activates the window: on the panel's
    empty corner, right of the toggle, where nothing takes it."""
    app.clear_cache()
    frame = next(w for w in (app.get_child_at_index(i) for i in range(app.get_child_count()))
                 if w.get_name() == "Dorvik")
    box = Atspi.Component.get_extents(frame, Atspi.CoordType.SCREEN)
    Atspi.generate_mouse_event(box.x + 430, box.y + 38, "b1c")
    wait_for("the window to be active",
             lambda: frame.clear_cache() or frame.get_state_set().contains(Atspi.StateType.ACTIVE))


def stop_all(children):
    for p in reversed(children):
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def run(prefix, body, on_failure=None, before_stop=None):
    """body(work, start, children) in a folder of its own, where start() runs
    a program that is stopped at the end. A Failure is told on stderr, then
    on_failure(work) tells more; before_stop(work) runs while the programs
    still do. The exit status: body's, or 1 on a Failure."""
    work = tempfile.mkdtemp(prefix=prefix)
    children = []

    def start(args, **kw):
        p = subprocess.Popen(args, **kw)
        children.append(p)
        return p

    try:
        return body(work, start, children)
    except Failure as e:
        print(f"FAILED: {e}", file=sys.stderr)
        if on_failure:
            on_failure(work)
        return 1
    finally:
        if before_stop:
            before_stop(work)
        stop_all(children)
        shutil.rmtree(work, ignore_errors=True)


def main(dorvik, gemsim):
    return run("dorvik-atspi-", lambda work, start, _: read_and_toggle(dorvik, gemsim, work, start))


def read_and_toggle(dorvik, gemsim, work, start):
    start_accessibility_bus(start)
    link, state_file = start_gemsim(start, gemsim, work)
    app_proc = start_dorvik(start, dorvik, work, NAMES, dict(os.environ, DORVIK_COM2=link))
    app = app_of(app_proc)
    lst = wait_for("the flag list", lambda: find(
        app, lambda a: a.get_role() == Atspi.Role.LIST
        and a.get_name() == "Configuration flags"))
    toggle = wait_for("the Start/Stop toggle", lambda: find(
        app, lambda a: a.get_name() == "Start GEM Diagnostic"))
    if "F5" not in toggle.get_description():
        raise Failure(f"the toggle's description names no key: {toggle.get_description()!r}")

    heard = []

    def on_event(event):
        try:
            heard.append((event.type, event.source.get_name(), event.detail1))
        except GLib.Error:
            pass

    listener = Atspi.EventListener.new(on_event)
    listener.register("object:state-changed:checked")
    listener.register("object:state-changed:focused")
    listener.register("object:state-changed:showing")

    rows = wait_for("16 rows", lambda: (lambda r: r if len(r) == 16 else None)(rows_of(lst)))
    names = [r.get_name() for r in rows]
    if names != NAMES:
        raise Failure(f"rows named {names}, not as in gem.dat")
    if any(r.get_role() != Atspi.Role.CHECK_BOX for r in rows):
        raise Failure("a row is not a check box")
    # Each row's place among the rows, read after its name and state.
    places = [r.get_description() for r in rows]
    if places != [f"{i + 1} of 16" for i in range(16)]:
        raise Failure(f"rows described as {places}")

    # The panel is a grouping inside the window, not a window of its own.
    chooser = find(app, lambda a: a.get_role() == Atspi.Role.COMBO_BOX)
    panel = chooser.get_parent()
    if panel.get_role() in (Atspi.Role.FRAME, Atspi.Role.WINDOW, Atspi.Role.DIALOG):
        raise Failure(f"the panel is exposed as a {panel.get_role_name()}")
    if any("checked" in states(r) for r in rows):
        raise Failure("rows checked before any read")

    # F5 as the keyboard sends it, to the active window.
    activate_window(app)
    Atspi.generate_keyboard_event(F5, None, Atspi.KeySynthType.SYM)
    wait_for("the read after F5",
             lambda: [i for i, r in enumerate(rows) if "checked" in states(r)] == [0, 7, 14])
    wait_for("the toggle's new caption",
             lambda: find(app, lambda a: a.get_name() == "Stop GEM Diagnostic"))
    # The toggle never has the focus: its new name and state are announced.
    wait_for("the start to be announced", lambda: any(
        t == "object:state-changed:showing" and d == 1 and n
        and n.startswith("Stop GEM Diagnostic, pressed") for t, n, d in heard))

    # "Toggle" on row 1 writes its bit; the read-back checks the row.
    row = rows[1]
    actions = [Atspi.Action.get_action_name(row, i)
               for i in range(Atspi.Action.get_n_actions(row))]
    if actions != ["Toggle"]:
        raise Failure(f"row actions {actions}")
    # With the focus in the list, the row that becomes current is heard
    # as the focused one.
    Atspi.Component.grab_focus(lst)
    wait_for("the focus in the list", lambda: "focused" in states(lst))
    heard.clear()
    Atspi.Action.do_action(row, 0)

    def flags():
        try:
            with open(state_file) as f:
                return f.read().split()
        except OSError:
            return None

    wait_for("gemsim to hold bit 1", lambda: (flags() or [""])[0].upper() == "83")
    wait_for("row 1 to be checked", lambda: "checked" in states(row))
    wait_for("the state change of row 1 to be heard",
             lambda: ("object:state-changed:checked", NAMES[1], 1) in heard)
    wait_for("the focus on row 1 to be heard",
             lambda: ("object:state-changed:focused", NAMES[1], 1) in heard)
    if not {"selected", "focused"} <= states(row):
        raise Failure(f"the toggled row is not the current one: {states(row)}")
    others = [i for i, r in enumerate(rows) if "checked" in states(r)]
    if others != [0, 1, 7, 14]:
        raise Failure(f"checked rows {others} after the toggle")

    # The toggle's own accessible action does what F5 does: a stop, then
    # a start that reaches the module and reads the flags again.
    toggle = find(app, lambda a: a.get_name() == "Stop GEM Diagnostic")
    names = [Atspi.Action.get_action_name(toggle, i)
             for i in range(Atspi.Action.get_n_actions(toggle))]
    Atspi.Action.do_action(toggle, names.index("Toggle") if "Toggle" in names else 0)
    wait_for("the stop by the toggle's action",
             lambda: find(app, lambda a: a.get_name() == "Start GEM Diagnostic"))
    heard.clear()
    Atspi.Action.do_action(toggle, names.index("Toggle") if "Toggle" in names else 0)
    wait_for("the start by the toggle's action",
             lambda: find(app, lambda a: a.get_name() == "Stop GEM Diagnostic"))
    wait_for("the second start to be announced", lambda: any(
        t == "object:state-changed:showing" and d == 1 and n
        and n.startswith("Stop GEM Diagnostic, pressed") for t, n, d in heard))
    listener.deregister("object:state-changed:checked")
    listener.deregister("object:state-changed:focused")
    listener.deregister("object:state-changed:showing")
    print("16 rows read after F5; Toggle on row 1 wrote 83 40 and the row followed; "
          "the toggle's action stopped and started as F5 does")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
