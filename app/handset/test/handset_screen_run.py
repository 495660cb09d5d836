#!/usr/bin/env python3
"""The runner's panel snapshots with real programs: the handset runs as fast
as it can with --screen, a key script opening the main menu at 12 s; at 11
and at 14 virtual seconds pngcheck passes the snapshot it leaves, ImageMagick's
identify reads it as a 128 x 128 picture, and `compare -metric AE` finds the
key changed the panel.

usage: handset_screen_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner or the
programs are missing."""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print("runner missing")
        sys.exit(SKIP)
    handset = sys.argv[1]
    for tool in ("pngcheck", "identify", "compare"):
        if shutil.which(tool) is None:
            print(tool, "not installed")
            sys.exit(SKIP)
    with tempfile.TemporaryDirectory() as d:
        keys = os.path.join(d, "menu.keys")
        with open(keys, "w") as f:
            f.write("# the main menu from the idle screen\n12 LSK\n")
        shots = []
        for seconds in (11, 14):
            shot = os.path.join(d, "s%d.png" % seconds)
            r = subprocess.run([handset, "--fast", "--seconds", str(seconds), "--image", os.path.join(d, "flash.img"),
                                "--screen", shot, "--keys", keys], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, timeout=240)
            if r.returncode != 0:
                fail("runner exit %d:\n%s" % (r.returncode, r.stdout))
            if "screen: first frame drawn to" not in r.stdout:
                fail("no frame drawn:\n" + r.stdout)
            c = subprocess.run(["pngcheck", shot], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            print(c.stdout.strip())
            if c.returncode != 0:
                fail("pngcheck")
            size = subprocess.run(["identify", "-format", "%w %h", shot], stdout=subprocess.PIPE, text=True).stdout
            if size != "128 128":
                fail("identify: " + size)
            shots.append(shot)
        ae = subprocess.run(["compare", "-metric", "AE", shots[0], shots[1], os.path.join(d, "diff.png")],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout.strip()
        print("compare -metric AE, idle against the menu:", ae)
        if not ae.isdigit() or int(ae) == 0:
            fail("the menu key left the panel as it was")
    print("ok")


if __name__ == "__main__":
    main()
