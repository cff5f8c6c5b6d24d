"""Ends the running Dorvik by a signal while its write is on the wire, and
checks what the history holds afterwards.

Runs inside a private session bus and X server (atspi-end-to-end.sh
--kill-mid-write): starts the accessibility bus, gemsim behind COM2 with its
answers 600 ms late and a frame log, and a copy of dorvik beside a gem.dat of
its own (its history, gem-history.log, goes there too). The toggle's action
starts the diagnostic and reads the flags; the "Toggle" action of row 1
writes them. A watcher sends the signal the moment gemsim's log shows the
write request, before its answer can come; gemsim then holds the flags
written (the write landed).

KILL (the default): nothing runs after it. The history must hold the write
(81 40 00 00 -> 83 40 00 00) as "pending", written ahead, which `dorvikctl
history` shows as interrupted, so a later undo reads the module to decide.
TERM: the window holds it until the write, its read-back and their history
lines are done, then ends by it: the write "ok" and the read of 83 40.

Usage: kill-mid-write.py DORVIK GEMSIM DORVIKCTL [KILL|TERM]
"""
import importlib
import os
import shutil
import signal
import subprocess
import sys

sr = importlib.import_module("screen-reader")
Atspi = sr.Atspi

NAMES = [f"flag {i:02d}" for i in range(16)]
WRITE = "RX A4 52 F0 B1 01 55 83 40 00 00"  # the write request as gemsim logs it

# Polls gemsim's frame log and signals the window at the write's first frame;
# a process of its own, so the signal does not wait for the action's call.
WATCHER = """
import os, signal, sys, time
log, pid, marker, write = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
end = time.monotonic() + float(sys.argv[5])
signum = getattr(signal, "SIG" + sys.argv[6])
while time.monotonic() < end:
    try:
        with open(log) as f:
            if write in f.read():
                os.kill(pid, signum)
                open(marker, "w").write("killed")
                sys.exit(0)
    except OSError:
        pass
    time.sleep(0.002)
sys.exit(1)
"""


def end_mid_write(dorvik, gemsim, dorvikctl, signame, work, start):
    signum = getattr(signal, "SIG" + signame)
    sr.start_accessibility_bus(start)
    frames = os.path.join(work, "gemsim.log")
    link, state_file = sr.start_gemsim(start, gemsim, work, "--reply-delay", "600",
                                       "--log", frames)
    proc = sr.start_dorvik(start, dorvik, work, NAMES, dict(os.environ, DORVIK_COM2=link))
    app = sr.app_of(proc)
    lst = sr.wait_for("the flag list", lambda: sr.find(
        app, lambda a: a.get_role() == Atspi.Role.LIST))
    rows = sr.wait_for("16 rows", lambda: (lambda r: r if len(r) == 16 else None)(
        sr.rows_of(lst)))
    toggle = sr.wait_for("the Start/Stop toggle", lambda: sr.find(
        app, lambda a: a.get_name() == "Start GEM Diagnostic"))
    actions = [Atspi.Action.get_action_name(toggle, i)
               for i in range(Atspi.Action.get_n_actions(toggle))]
    Atspi.Action.do_action(toggle, actions.index("Toggle") if "Toggle" in actions else 0)
    checked = lambda: [i for i, r in enumerate(rows) if "checked" in sr.states(r)]
    sr.wait_for("the read after the start", lambda: checked() == [0, 7, 14], seen=checked)

    history = os.path.join(work, "gem-history.log")

    def lines():
        try:
            with open(history) as f:
                return f.read().splitlines()
        except OSError:
            return []

    marker = os.path.join(work, "killed")
    watcher = start([sys.executable, "-c", WATCHER, frames, str(proc.pid), marker, WRITE,
                     str(sr.DEADLINE), signame])
    try:
        Atspi.Action.do_action(rows[1], 0)
    except Exception:  # noqa: BLE001 -- the window may die while the call is out
        pass
    sr.wait_for(f"the window to end by SIG{signame} sent as its write went out",
                lambda: proc.poll() is not None,
                seen=lambda: {"watcher": watcher.poll(), "history": lines()})
    if not os.path.exists(marker) or proc.returncode != -signum:
        raise sr.Failure(f"the window ended by itself ({proc.returncode}), not by the signal")

    def held():
        try:
            with open(state_file) as f:
                return f.read().split()
        except OSError:
            return []

    # The write landed: the module holds it even though nobody saw its answer.
    sr.wait_for("gemsim to hold the write", lambda: held()[:1] == ["83"], seen=held)
    writes = [l for l in lines() if "\twrite\t" in l]
    outcome = "pending" if signum == signal.SIGKILL else "ok"
    if len(writes) != 1 or "81 40 00 00 -> 83 40 00 00" not in writes[0] \
            or writes[0].split("\t")[-1].strip() != outcome:
        raise sr.Failure(f"the history does not hold the write as {outcome}: {lines()}")
    if signum != signal.SIGKILL:
        if "\t83 40 00 00 00\t" not in lines()[-1]:
            raise sr.Failure(f"the read-back is not the last line: {lines()}")
        print(f"ended by SIG{signame} after the write and its read-back:", lines()[-2:])
        return 0
    # The history as dorvikctl beside the same files lists it.
    shutil.copy(dorvikctl, work)
    listed = subprocess.run([os.path.join(work, os.path.basename(dorvikctl)), "history"],
                            capture_output=True, text=True, timeout=sr.DEADLINE,
                            env=dict(os.environ, HOME=work,
                                     XDG_CONFIG_HOME=os.path.join(work, "config")))
    if "interrupted: may have landed" not in listed.stdout:
        raise sr.Failure(f"dorvikctl history shows: {listed.stdout!r} {listed.stderr!r}")
    print("killed at the write's frame; the history holds it as pending:", writes[0])
    return 0


def main(dorvik, gemsim, dorvikctl, signame="KILL"):
    return sr.run("dorvik-kill-", lambda work, start, _: end_mid_write(
        dorvik, gemsim, dorvikctl, signame, work, start))


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
