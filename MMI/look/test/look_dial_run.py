#!/usr/bin/env python3
"""The dial editor on the booted runner: a key script types "0" on the idle
screen (the dial editor opens) and "1", "2" right after it; the panel at the
end (virtual time, so the cursor's phase is fixed) must equal the golden
handset-dial-012.png (ImageMagick `compare -metric AE` prints 0).

usage: look_dial_run.py HANDSET GOLDEN_DIR
Exit 0 when it matches, 1 on a failure, 77 when ImageMagick is missing.
FW_UPDATE_GOLDENS=1 writes the golden instead (review it)."""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# Registered at 9.5 s; the light is still on at 11 s. A press lasts 100 ms.
KEYS = "11 0\n+0.15 1\n+0.15 2\n"


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    handset, goldens = sys.argv[1], sys.argv[2]
    if shutil.which("compare") is None:
        print("skipped: ImageMagick missing")
        return SKIP
    golden = os.path.join(goldens, "handset-dial-012.png")
    work = tempfile.mkdtemp(prefix="look_dial_")
    keys, shot = os.path.join(work, "keys"), os.path.join(work, "s.png")
    with open(keys, "w") as f:
        f.write(KEYS)
    r = subprocess.run([handset, "--fast", "--seconds", "13", "--keys", keys, "--screen", shot, "--image",
                        os.path.join(work, "img"), "--uart0", "none"], capture_output=True, text=True, timeout=120)
    if r.returncode != 0 or not os.path.exists(shot):
        print("FAIL: the runner ended with", r.returncode, r.stdout, r.stderr)
        return 1
    if os.environ.get("FW_UPDATE_GOLDENS") == "1":
        shutil.copy(shot, golden)
        print("written:", golden)
        return 0
    c = subprocess.run(["compare", "-metric", "AE", golden, shot, "null:"], capture_output=True, text=True)
    if c.stderr.strip() != "0":
        print("FAIL: the panel differs from %s (%s pixels); actual %s" % (golden, c.stderr.strip(), shot))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("ok: 012 shown")
    return 0


if __name__ == "__main__":
    sys.exit(main())
