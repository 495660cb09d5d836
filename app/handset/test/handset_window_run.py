#!/usr/bin/env python3
"""The runner's window (--window) under Xvfb, used with xdotool as a person
uses it, and seen with ImageMagick's import:

- without a display the switch is refused with one line and exit code 1;
- the window opens beside --screen and --keys FILE; the script's LSK at 12 s
  opens the main menu, and the window shows the panel's PNG scaled 3 x at its
  place, pixel for pixel;
- clicks on the drawn keys go back (RSK), open the menu again (LSK), move the
  highlight (DOWN) and go back, each seen on the panel's soft-key bar;
- random clicks off the keys, keys typed that map to nothing, a resize and a
  minimise leave the runner running and the panel as the PNG;
- END held 3 s with the mouse is the power key's long press: the handset
  switches off (the panel dark), a click does not switch it on, END held
  3 s again does;
- closing the window stops the runner as Ctrl-C does.

usage: handset_window_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner or the
programs are missing."""
import ctypes
import ctypes.util
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
SCALE = 3
# The window's layout at scale 3: the panel's corner, the keypad's first
# row, a key's size and the gap between keys (3 columns).
PANEL = (12, 12)
KEYS_TOP, KEY_W, KEY_H, GAP = 12 + 128 * SCALE + 24, (128 * SCALE - 12) // 3, 12 + 6 * SCALE, 6
KEYS = {"LSK": (0, 0), "UP": (0, 1), "RSK": (0, 2), "LEFT": (1, 0), "OK": (1, 1), "RIGHT": (1, 2),
        "SEND": (2, 0), "DOWN": (2, 1), "END": (2, 2), "CLEAR": (3, 0), "1": (4, 0), "5": (5, 1)}


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def key_centre(name):
    row, col = KEYS[name]
    return PANEL[0] + col * (KEY_W + GAP) + KEY_W // 2, KEYS_TOP + row * (KEY_H + GAP) + KEY_H // 2


class Desk:
    def __init__(self, env, d):
        self.env, self.d, self.n = env, d, 0
        self.win = None

    def run(self, *args, check=True):
        r = subprocess.run(list(args), env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                           timeout=60)
        if check and r.returncode != 0:
            fail("%s: exit %d: %s" % (" ".join(args), r.returncode, r.stdout))
        return r.stdout

    def find(self, runner):
        for _ in range(200):
            if runner.poll() is not None:
                fail("the runner ended before its window opened")
            out = self.run("xdotool", "search", "--onlyvisible", "--name", "^handset$", check=False).split()
            if out and all(w.isdigit() for w in out):
                self.win = out[-1]
                return
            time.sleep(0.1)
        fail("no window named handset: " + open(os.path.join(self.d, "xvfb.log")).read())

    def xy(self, name):
        return key_centre(name)

    def click(self, name, hold=0.0):
        x, y = self.xy(name)
        self.run("xdotool", "mousemove", "--window", self.win, str(x), str(y))
        if hold:
            self.run("xdotool", "mousedown", "1")
            time.sleep(hold)
            self.run("xdotool", "mouseup", "1")
        else:
            self.run("xdotool", "click", "1")

    def shot(self):
        self.n += 1
        path = os.path.join(self.d, "w%02d.png" % self.n)
        self.run("import", "-window", self.win, path)
        return path

    def crop(self, src, geometry, scale_back=False):
        self.n += 1
        out = os.path.join(self.d, "c%02d.png" % self.n)
        args = ["convert", src, "-crop", geometry, "+repage"]
        if scale_back:
            args += ["-sample", "%d%%" % (100 * SCALE)]
        self.run(*(args + [out]))
        return out

    def ae(self, a, b):
        r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], env=self.env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True)
        text = r.stdout.strip().split()[0] if r.stdout.strip() else ""
        if not text.replace(".", "").isdigit():
            fail("compare: " + r.stdout)
        return float(text)

    def panel(self, src):
        return self.crop(src, "%dx%d+%d+%d" % (128 * SCALE, 128 * SCALE, PANEL[0], PANEL[1]))

    def matches_png(self, png, tries=20):
        """The window's panel is the PNG scaled, pixel for pixel, at a moment
        the PNG stands still across the screenshot."""
        scaled = None
        for _ in range(tries):
            before = open(png, "rb").read()
            shot = self.shot()
            after = open(png, "rb").read()
            if before != after:
                time.sleep(0.2)
                continue
            self.n += 1
            scaled = os.path.join(self.d, "png%02d.png" % self.n)
            with open(scaled + ".src.png", "wb") as f:
                f.write(after)
            self.run("convert", scaled + ".src.png", "-sample", "%d%%" % (100 * SCALE), scaled)
            diff = self.ae(self.panel(shot), scaled)
            if diff == 0:
                return shot
            time.sleep(0.2)
        fail("the window's panel is not the PNG scaled %d x (last: %s)" % (SCALE, scaled))

    def bar(self, shot):
        # The soft-key bar's left end (the left soft key's label).
        return self.crop(shot, "%dx%d+%d+%d" % (40 * SCALE, 12 * SCALE, PANEL[0], PANEL[1] + 116 * SCALE))

    def close(self):
        """WM_DELETE_WINDOW, as a window manager sends it when the window is
        closed."""
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("l", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]

        dpy = x.XOpenDisplay(self.env["DISPLAY"].encode())
        if not dpy:
            fail("cannot open the display for the close")
        ev = ClientMessage()
        ev.type = 33  # ClientMessage
        ev.window = int(self.win)
        ev.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.format = 32
        ev.l[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        x.XSendEvent(dpy, int(self.win), 0, 0, ctypes.byref(ev))
        x.XFlush(dpy)
        x.XCloseDisplay(dpy)


def wait_for(log, text, seconds, runner):
    end = time.time() + seconds
    while time.time() < end:
        if text in open(log).read():
            return
        if runner.poll() is not None:
            fail("the runner ended (exit %s) waiting for %r:\n%s" % (runner.returncode, text, open(log).read()))
        time.sleep(0.1)
    fail("no %r in %d s:\n%s" % (text, seconds, open(log).read()))


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print("runner missing")
        sys.exit(SKIP)
    handset = sys.argv[1]
    for tool in ("Xvfb", "xdotool", "import", "convert", "compare"):
        if shutil.which(tool) is None:
            print(tool, "not installed")
            sys.exit(SKIP)
    if ctypes.util.find_library("X11") is None:
        print("libX11 is missing")
        sys.exit(SKIP)
    with tempfile.TemporaryDirectory() as d:
        image = os.path.join(d, "flash.img")
        # No display: one line, exit code 1, nothing run.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        r = subprocess.run([handset, "--window", "--image", image], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, timeout=30)
        lines = r.stderr.splitlines()
        if r.returncode != 1 or len(lines) != 1 or not lines[0].startswith("--window: no display") or r.stdout:
            fail("without a display: exit %d, %r %r" % (r.returncode, r.stdout, r.stderr))
        print("no display:", lines[0])
        if os.path.exists(image):
            fail("the refused run made the image")

        # A display of its own.
        rfd, wfd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(d, "xvfb.log"), "w"))
        os.close(wfd)
        # Read to the line's end: Xvfb dies when the pipe closes before it.
        number = b""
        while not number.endswith(b"\n"):
            part = os.read(rfd, 16)
            if not part:
                break
            number += part
        os.close(rfd)
        number = number.decode().strip()
        if not number.isdigit():
            xvfb.kill()
            fail("Xvfb gave no display")
        env["DISPLAY"] = ":" + number
        env["SDL_AUDIODRIVER"] = "dummy"
        png = os.path.join(d, "screen.png")
        keys = os.path.join(d, "menu.keys")
        with open(keys, "w") as f:
            f.write("# the main menu from the idle screen\n12 LSK\n")
        log = os.path.join(d, "run.log")
        runner = subprocess.Popen([handset, "--window", "--image", image, "--screen", png, "--keys", keys,
                                   "--uart0", "none"], env=env, stdout=open(log, "w"), stderr=subprocess.STDOUT)
        desk = Desk(env, d)
        try:
            desk.find(runner)
            wait_for(log, "network: registration state 2", 30, runner)
            idle_bar = desk.bar(desk.matches_png(png))
            wait_for(log, "handset running", 5, runner)
            time.sleep(max(0.0, 13.5 - 8.5))  # past the script's LSK at 12 s
            menu_bar = desk.bar(desk.matches_png(png))
            if desk.ae(idle_bar, menu_bar) == 0:
                fail("the script's LSK left the soft-key bar as on the idle screen")
            print("script: LSK opened the menu; the window's panel is the PNG scaled %d x" % SCALE)

            def after(name, hold=0.0, settle=1.5):
                desk.click(name, hold)
                time.sleep(settle)
                return desk.matches_png(png)

            if desk.ae(desk.bar(after("RSK")), idle_bar) != 0:
                fail("the RSK click did not go back to the idle screen")
            menu = after("LSK")
            if desk.ae(desk.bar(menu), menu_bar) != 0:
                fail("the LSK click did not open the menu")
            moved = after("DOWN")
            if desk.ae(desk.panel(menu), desk.panel(moved)) == 0:
                fail("the DOWN click left the menu as it was")
            if desk.ae(desk.bar(after("RSK")), idle_bar) != 0:
                fail("the RSK click did not go back from the moved highlight")
            print("clicks: LSK opened the menu, DOWN moved it, RSK went back")

            # Bad input: clicks off the keys, many at once, keys mapping to
            # nothing, a resize, a minimise.
            rnd = random.Random(193)
            for _ in range(40):
                x, y = rnd.randrange(0, 12 + 128 * SCALE + 12), rnd.randrange(0, KEYS_TOP - 4)
                desk.run("xdotool", "mousemove", "--window", desk.win, str(x), str(y), "click",
                         "--repeat", str(rnd.randrange(1, 4)), "--delay", "5", str(rnd.choice((1, 2, 3))))
            desk.run("xdotool", "type", "--delay", "5", "xyzqwtuiopagjkn,.;'[]=")
            desk.run("xdotool", "windowsize", desk.win, "200", "150")
            time.sleep(0.5)
            desk.run("xdotool", "windowminimize", desk.win, check=False)
            time.sleep(0.5)
            desk.run("xdotool", "windowmap", desk.win, check=False)
            desk.run("xdotool", "windowsize", desk.win, str(12 * 2 + 128 * SCALE), "900")
            time.sleep(1.0)
            if runner.poll() is not None:
                fail("the runner ended on bad input:\n" + open(log).read())
            if desk.ae(desk.bar(desk.matches_png(png)), idle_bar) != 0:
                fail("bad input moved the handset off its idle screen")
            print("bad input: the runner runs on, the panel as the PNG")

            # The power key's long press with the mouse.
            desk.click("END", hold=3.0)
            wait_for(log, "handset switched off", 15, runner)
            time.sleep(0.5)
            dark = desk.panel(desk.shot())
            mean = desk.run("convert", dark, "-format", "%[fx:mean]", "info:").strip()
            if float(mean) != 0.0:
                fail("the panel is not dark after the switch-off (mean %s)" % mean)
            desk.click("END")
            time.sleep(2.0)
            if "switched on by its power key" in open(log).read():
                fail("a click on END switched the handset on")
            desk.click("END", hold=3.0)
            wait_for(log, "switched on by its power key", 10, runner)
            time.sleep(3.0)
            desk.matches_png(png)
            print("mouse: END held 3 s switched the handset off and on; a click did neither")

            desk.close()
            try:
                runner.wait(timeout=15)
            except subprocess.TimeoutExpired:
                fail("closing the window did not stop the runner")
            text = open(log).read()
            if runner.returncode != 0 or "handset stopped at" not in text:
                fail("after the close: exit %d:\n%s" % (runner.returncode, text))
            print("close: the runner stopped (exit 0)")
        finally:
            if runner.poll() is None:
                runner.kill()
                runner.wait()
            xvfb.kill()
            xvfb.wait()
    print("ok")


if __name__ == "__main__":
    main()
