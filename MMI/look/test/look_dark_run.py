#!/usr/bin/env python3
"""Keys on the dark display through the runner: a minute after power-on the
light is off; the key script's first left soft key only wakes the panel,
the second opens the main grid. The panel at the end (virtual time) must
equal the golden run-dark-grid.png (ImageMagick `compare -metric AE` prints
0).

usage: look_dark_run.py HANDSET GOLDEN_DIR
Exit 0 when it matches, 1 on a failure, 77 when ImageMagick is missing.
FW_UPDATE_GOLDENS=1 writes the goldens instead (review them)."""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
RUNS = [("run-dark-grid", "60 LSK\n+1 LSK\n", "63")]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    handset, goldens = sys.argv[1], sys.argv[2]
    if shutil.which("compare") is None:
        print("skipped: ImageMagick missing")
        return SKIP
    work = tempfile.mkdtemp(prefix="look_dark_")
    for name, script, seconds in RUNS:
        golden = os.path.join(goldens, name + ".png")
        keys, shot = os.path.join(work, "keys"), os.path.join(work, name + ".png")
        with open(keys, "w") as f:
            f.write(script)
        image = os.path.join(work, name + ".img")
        r = subprocess.run([handset, "--fast", "--seconds", seconds, "--keys", keys, "--screen", shot, "--image",
                            image, "--uart0", "none"], capture_output=True, text=True, timeout=120)
        if r.returncode != 0 or not os.path.exists(shot):
            print("FAIL: the runner ended with", r.returncode, r.stdout, r.stderr)
            return 1
        if os.environ.get("FW_UPDATE_GOLDENS") == "1":
            shutil.copy(shot, golden)
            print("written:", golden)
            continue
        c = subprocess.run(["compare", "-metric", "AE", golden, shot, "null:"], capture_output=True, text=True)
        if c.stderr.strip() != "0":
            print("FAIL: %s: the panel differs from %s (%s pixels); actual %s" % (name, golden, c.stderr.strip(), shot))
            return 1
    shutil.rmtree(work, ignore_errors=True)
    print("ok: the dark panel woken, then the main grid")
    return 0


if __name__ == "__main__":
    sys.exit(main())
