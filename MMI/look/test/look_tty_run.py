#!/usr/bin/env python3
"""The runner's terminal keys (--keys tty) on a pseudo-terminal, as a person
types them: from the idle screen, m (the menu key) opens the main grid,
DOWN moves its highlight, Enter (OK) opens the item, e (END) goes back to the
grid and a second e to the idle screen. After each key the panel snapshot
(--screen) must equal its golden (ImageMagick `compare -metric AE` prints 0);
the title strip is left out where a title slides.

usage: look_tty_run.py HANDSET GOLDEN_DIR
Exit 0 when every snapshot matches, 1 on a failure, 77 when ImageMagick is
missing. FW_UPDATE_GOLDENS=1 writes the goldens instead (review them)."""
import calendar
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
# (golden, bytes typed, title strip left out, seconds the screen takes to
# settle when the goldens are written)
STEPS = [
    ("tty-idle", b"", False, 1.0),
    ("tty-grid", b"m", False, 0.6),
    ("tty-grid-down", b"\x1b[B", True, 0.6),
    ("tty-opened", b"\r", True, 0.6),
    ("tty-grid-back", b"e", True, 0.6),
    ("tty-idle-again", b"e", False, 2.0),
]
TITLE_H = 20


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True)


def same(golden, shot, work, no_title):
    """True when the snapshot equals the golden (outside the title strip when asked)."""
    a, b = golden, os.path.join(work, "shot.png")
    try:
        shutil.copy(shot, b)
    except OSError:
        return False, "no snapshot"
    if no_title:
        ga, gb = os.path.join(work, "g-crop.png"), os.path.join(work, "s-crop.png")
        crop = "128x%d+0+%d" % (128 - TITLE_H, TITLE_H)
        if run("convert", a, "-crop", crop, "+repage", ga).returncode != 0:
            return False, "golden crop failed"
        if run("convert", b, "-crop", crop, "+repage", gb).returncode != 0:
            return False, "snapshot unreadable"
        a, b = ga, gb
    r = run("compare", "-metric", "AE", a, b, "null:")
    return r.stderr.strip() == "0", r.stderr.strip()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    handset, goldens = sys.argv[1], sys.argv[2]
    if shutil.which("compare") is None or shutil.which("convert") is None:
        print("skipped: ImageMagick missing")
        return SKIP
    update = os.environ.get("FW_UPDATE_GOLDENS") == "1"
    work = tempfile.mkdtemp(prefix="look_tty_")
    shot = os.path.join(work, "s.png")
    log_path = os.path.join(work, "log")
    # The clock kept beside the image, set to a fixed noon: the idle screen
    # shows the date and the time, which the goldens hold.
    with open(os.path.join(work, "img.rtc"), "w") as rtc:
        noon = calendar.timegm((2026, 12, 26, 12, 0, 0)) - 1167609600
        rtc.write("rtc 1 %d %d\n" % (noon, int(time.time())))
    master, slave = pty.openpty()
    with open(log_path, "w") as log:
        proc = subprocess.Popen([handset, "--keys", "tty", "--screen", shot, "--image", os.path.join(work, "img"),
                                 "--uart0", "none", "--seconds", "60"],
                                stdin=slave, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    os.close(slave)
    failed = None
    try:
        end = time.time() + 90
        while time.time() < end and "registration state 2" not in open(log_path, errors="replace").read():
            if proc.poll() is not None:
                break
            time.sleep(0.1)
        if "registration state 2" not in open(log_path, errors="replace").read():
            failed = "the handset did not register"
        for name, keys, no_title, settle in STEPS if failed is None else []:
            golden = os.path.join(goldens, name + ".png")
            if keys:
                os.write(master, keys)
            if update:
                time.sleep(settle)
                while run("identify", shot).returncode != 0:
                    time.sleep(0.02)
                shutil.copy(shot, golden)
                if run("identify", golden).returncode != 0:
                    failed = name + ": snapshot taken while it was written; run again"
                    break
                print("written:", golden)
                continue
            # The screen follows the key within a few hundred milliseconds of
            # virtual time; the main light goes off some seconds after power-on,
            # so the keys follow each other at once.
            deadline, ok, why = time.time() + 5, False, ""
            while time.time() < deadline and not ok:
                ok, why = same(golden, shot, work, no_title)
                if not ok:
                    time.sleep(0.05)
            if not ok:
                kept = os.path.join(work, name + ".actual.png")
                shutil.copy(shot, kept)
                failed = "%s: differs from its golden (%s pixels); actual %s" % (name, why, kept)
                break
            print("ok:", name)
    finally:
        try:
            os.write(master, b"\x03")
        except OSError:
            pass
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        os.close(master)
    if failed:
        print("FAIL:", failed)
        print(open(log_path, errors="replace").read())
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
