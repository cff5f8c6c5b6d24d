"""Where the windows open on a desk, title bar and frame included: the main
window, the names editor, a message box and the trace viewer, on virtual
screens of 1024x768 to 1920x1080 at 100, 150 and 200 %, under a real window
manager (openbox). Each frame lies inside the screen; at 100 % the main window's
frame has its layout's place (314, 266).

Usage: window-geometry.py DORVIK GEMSIM TRACEVIEW
Exits 77 (skipped) when Xvfb, openbox or xdotool is not installed
(scripts/install-deps.sh installs them).
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SCREENS = [(1024, 768), (1366, 768), (1920, 1080)]
SCALES = ["1", "1.5", "2"]
DEADLINE = 60.0


class Failure(Exception):
    pass


class NoDesk(Exception):
    pass


def wait_for(what, check, timeout=DEADLINE):
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def run(args, env):
    return subprocess.run(args, env=env, capture_output=True, text=True).stdout


def frames(pid, env):
    """(title, frame rect, client rect) of each shown, framed window of the process."""
    out = []
    ids = run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "."], env).split()
    for wid in ids:
        info = run(["xwininfo", "-id", wid], env)
        vals = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    vals[key] = int(line.split(":")[1])
        title = info.split('"')[1] if '"' in info else ""
        extents = run(["xprop", "-id", wid, "_NET_FRAME_EXTENTS"], env)
        if "=" not in extents or len(vals) < 4:
            continue  # not framed (yet)
        left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        x, y = vals["Absolute upper-left X"], vals["Absolute upper-left Y"]
        w, h = vals["Width"], vals["Height"]
        out.append((title, (x - left, y - top, w + left + right, h + top + bottom), (x, y, w, h)))
    return out


def settled(pid, env, title):
    """The window's frame once two looks a moment apart agree (placed, framed)."""
    last = None
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        now = [f for f in frames(pid, env) if f[0] == title]
        if now and now == last:
            return now[0]
        last = now
        time.sleep(0.1)
    raise Failure(f"the window {title!r} did not settle: {last}")


def inside(frame, screen):
    x, y, w, h = frame
    return x >= 0 and y >= 0 and x + w <= screen[0] and y + h <= screen[1]


def one_desk(screen, scale, dorvik, gemsim, traceview, work):
    display_env = dict(os.environ)
    children = []

    def start(args, env, **kw):
        p = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, **kw)
        children.append(p)
        return p

    found = []
    try:
        # A display of its own: Xvfb picks a free number and says which.
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0",
                                 f"{screen[0]}x{screen[1]}x24", "-nolisten", "tcp"],
                                pass_fds=(w,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        children.append(xvfb)
        os.close(w)
        number = os.read(r, 16).decode().strip()
        os.close(r)
        env = dict(display_env, DISPLAY=":" + number, QT_QPA_PLATFORM="xcb",
                   QT_SCALE_FACTOR=scale, HOME=work, XDG_RUNTIME_DIR=work,
                   XDG_CONFIG_HOME=os.path.join(work, "config"))
        for n in (1, 3, 4):
            env[f"DORVIK_COM{n}"] = os.path.join(work, f"no-device-{n}")
        # The window manager; one that does not come up within a few seconds
        # (it can lose a race for a display just made) is started again.
        for attempt in range(3):
            wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", "/dev/null"],
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            children.append(wm)
            try:
                wait_for("the window manager", lambda: "window id" in run(
                    ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env), timeout=20)
                break
            except Failure:
                wm.kill()
                why = wm.communicate()[1].decode(errors="replace").strip()
                print(f"openbox did not come up on :{number} (try {attempt + 1}): {why}",
                      file=sys.stderr)
        else:
            raise NoDesk("the window manager did not come up")

        link = os.path.join(work, "com2")
        start([gemsim, "--link", link], env)
        wait_for("gemsim", lambda: os.path.exists(link))
        shutil.copy(dorvik, work)
        if os.path.exists(dorvik + ".map"):
            shutil.copy(dorvik + ".map", work)
        with open(os.path.join(work, "gem.dat"), "wb") as f:
            f.write(b"radio is present\r\nreserve 1\r\n")
        program = os.path.join(work, os.path.basename(dorvik))

        # The main window, then its names editor (Tab to "Edit...", Return).
        app = start([program], dict(env, DORVIK_COM2=link))
        main = settled(app.pid, env, "Dorvik")
        found.append(main)
        # The layout's place (314, 266) where the frame fits there (a pixel or
        # two of a scaled screen's rounding aside).
        x, y, w, h = main[1]
        want_x, want_y = round(314 * float(scale)), round(266 * float(scale))
        fits = want_x + w <= screen[0] and want_y + h <= screen[1]
        if scale == "1" and (x, y) != (314, 266):
            raise Failure(f"at 100 % the main window's frame is at {x},{y}, not 314,266")
        if fits and (abs(x - want_x) > 2 or abs(y - want_y) > 2):
            raise Failure(f"the main window's frame is at {x},{y}, not {want_x},{want_y}")

        wid = wait_for("the main window's id", lambda: run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(app.pid), "--name", "^Dorvik$"],
            env).split())[0]
        run(["xdotool", "windowactivate", "--sync", wid], env)
        run(["xdotool", "key", "--window", wid, "Tab", "Return"], env)
        found.append(settled(app.pid, env, "Edit Flag Names"))
        app.send_signal(signal.SIGTERM)
        app.wait(10)

        # A message box: COM2 at a device that is not there.
        boxed = start([program], dict(env, DORVIK_COM2=os.path.join(work, "no-device-2")))
        found.append(("box", ) + settled(boxed.pid, env, "Dorvik")[1:])
        boxed.send_signal(signal.SIGTERM)
        boxed.wait(10)

        viewer = start([traceview], env)
        found.append(settled(viewer.pid, env, "Trace viewer"))
        for title, frame, client in found:
            print(f"{screen[0]}x{screen[1]} at {float(scale) * 100:.0f} %: {title}: frame "
                  f"{frame[0]},{frame[1]} {frame[2]}x{frame[3]}, client {client[2]}x{client[3]}")
            if not inside(frame, screen):
                raise Failure(f"{title} at {scale}: frame {frame} leaves the screen {screen}")
    finally:
        for p in reversed(children):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()


def main(dorvik, gemsim, traceview):
    for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed (scripts/install-deps.sh installs it)")
            return 77
    failures = 0
    for screen in SCREENS:
        for scale in SCALES:
            # A display that goes away before its window manager came up (its
            # socket taken by another virtual X server on this machine) is no
            # finding about the windows: that desk is set up again.
            for attempt in range(3):
                work = tempfile.mkdtemp(prefix="dorvik-desk-")
                try:
                    one_desk(screen, scale, dorvik, gemsim, traceview, work)
                    break
                except NoDesk as e:
                    print(f"no desk ({e}), again", file=sys.stderr)
                except Failure as e:
                    print(f"FAILED: {e}", file=sys.stderr)
                    failures += 1
                    break
                finally:
                    shutil.rmtree(work, ignore_errors=True)
            else:
                print(f"FAILED: no desk at {screen} {scale}", file=sys.stderr)
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
