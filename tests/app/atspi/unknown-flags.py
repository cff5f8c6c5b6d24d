"""The rows of the running Dorvik, read over AT-SPI, while the flags are not
known: the converter (gemsim) goes away after a read, and a screen reader
hears the toggle released and the flags unknown, every row partly checked and
unavailable (never "not checked", which nobody knows), and the list
described so; with the converter back, one F5 reads the flags and every row
is an ordinary, enabled check box again.

Runs inside a private session bus and X server (atspi-end-to-end.sh
--unknown), with the steps of screen-reader.py.

Usage: unknown-flags.py DORVIK GEMSIM
"""
import importlib
import os
import sys

sr = importlib.import_module("screen-reader")
Atspi = sr.Atspi

NAMES = sr.NAMES
UNKNOWN = "The flags are not known: Start GEM Diagnostic (F5) reads them"


def checked_rows(rows):
    return [i for i, r in enumerate(rows) if "checked" in sr.states(r)]


def unknown_until_read(dorvik, gemsim, work, start, children):
    sr.start_accessibility_bus(start)
    link, _ = sr.start_gemsim(start, gemsim, work)
    sim = children[-1]
    app = sr.app_of(sr.start_dorvik(start, dorvik, work, NAMES,
                                    dict(os.environ, DORVIK_COM2=link)))
    lst = sr.wait_for("the flag list", lambda: sr.find(
        app, lambda a: a.get_role() == Atspi.Role.LIST
        and a.get_name() == "Configuration flags"))
    rows = sr.wait_for("16 rows",
                       lambda: (lambda r: r if len(r) == 16 else None)(sr.rows_of(lst)))
    sr.activate_window(app)
    Atspi.generate_keyboard_event(sr.F5, None, Atspi.KeySynthType.SYM)
    sr.wait_for("the read after F5", lambda: checked_rows(rows) == [0, 7, 14])
    if any("enabled" not in sr.states(r) for r in rows):
        raise sr.Failure("a row read from gem.dat is not enabled")

    heard = []

    def on_event(event):
        try:
            heard.append((event.type, event.source.get_name(), event.detail1))
        except Exception:  # noqa: BLE001 - an object gone meanwhile
            pass

    listener = Atspi.EventListener.new(on_event)
    for kind in ("checked", "showing"):
        listener.register(f"object:state-changed:{kind}")

    # The converter goes away while nothing goes on.
    sim.kill()
    sim.wait(5)
    sr.wait_for("every row unknown", lambda: all(
        {"mixed"} <= sr.states(r) and "enabled" not in sr.states(r)
        and "checked" not in sr.states(r) for r in rows))
    sr.wait_for("the toggle released", lambda: sr.find(
        app, lambda a: a.get_name() == "Start GEM Diagnostic"))
    sr.wait_for("the disconnection to be announced", lambda: any(
        t == "object:state-changed:showing" and d == 1 and n
        and "the flags are not known" in n for t, n, d in heard))
    lst.clear_cache()
    if lst.get_description() != UNKNOWN:
        raise sr.Failure(f"the list is described as {lst.get_description()!r}")
    told_unchecked = [n for t, n, d in heard
                      if t == "object:state-changed:checked" and d == 0 and n in NAMES]
    if told_unchecked:
        raise sr.Failure(f"rows told as not checked while unknown: {told_unchecked}")

    # Plugged back at the same link: one F5 reads.
    os.remove(link)  # left by the converter killed
    sr.start_gemsim(start, gemsim, work)
    Atspi.generate_keyboard_event(sr.F5, None, Atspi.KeySynthType.SYM)
    sr.wait_for("the read after the replug", lambda: checked_rows(rows) == [0, 7, 14])
    sr.wait_for("every row known and enabled again", lambda: all(
        "mixed" not in sr.states(r) and "enabled" in sr.states(r) for r in rows))
    lst.clear_cache()
    if lst.get_description():
        raise sr.Failure(f"the list is still described as {lst.get_description()!r}")
    for kind in ("checked", "showing"):
        listener.deregister(f"object:state-changed:{kind}")
    print("converter gone: 16 rows mixed and unavailable, the list described as not known, "
          "the release announced; one F5 after the replug read the flags")
    return 0


def main(dorvik, gemsim):
    return sr.run("dorvik-unknown-", lambda work, start, children: unknown_until_read(
        dorvik, gemsim, work, start, children))


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
