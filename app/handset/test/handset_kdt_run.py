#!/usr/bin/env python3
"""The runner with a test card: the keypad test console starts and a key
script walks page 0 and, through OK (which the keypad lacks; the runner
hands it over as the keyboard driver's), page 1. A normal card with the
same patterns stored starts no console.

    handset_kdt_run.py path/to/handset
"""
import os
import re
import subprocess
import sys
import tempfile

PATTERNS = "810000820000830000840000"  # the second: 82 00 00, the keypad console
KEYS = """30 8   # a page-0 test
+2 #    # another
+4 #    # the same key again: the idle page
+2 OK   # the page selection
+1 1
+1 OK   # page 1
+1 7    # the TX burst
+2 9    # the power measurement
"""


def run(handset, directory, sim, keys):
    script = os.path.join(directory, "keys.txt")
    with open(script, "w") as f:
        f.write(keys)
    cmd = [handset, "--fast", "--seconds", "50", "--uart0", "none", "--screen", "none",
           "--image", os.path.join(directory, sim + ".img"), "--sim", sim,
           "--test-sim-patterns", PATTERNS, "--keys", script]
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
    if out.returncode != 0:
        sys.exit("runner failed (%d): %s" % (out.returncode, out.stderr))
    return out.stdout


def main():
    handset = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        out = run(handset, d, "card-test", KEYS)
        if "keypad test console: started (mode 253)" not in out:
            sys.exit("no console on the test card:\n" + out)
        tests = [(int(p), int(t)) for p, t in re.findall(r"keypad test console: page (\d+) test (\d+)", out)]
        print("tests run (page, test):", tests)
        # Page 0: two tests, then the idle page (29) for the same key twice.
        want0 = [(0, 7), (0, 19), (0, 29)]
        if tests[:3] != want0:
            sys.exit("page 0 walk %s, wanted %s first" % (tests, want0))
        # OK, 1, OK selects page 1; its keys 7 and 9 run their tests there.
        page1 = [t for p, t in tests[3:] if p == 1]
        if page1[-2:] != [6, 8]:
            sys.exit("page 1 walk %s, wanted tests 6 and 8 last" % tests)
        normal = run(handset, d, "card-1001", KEYS)
        if "keypad test console" in normal:
            sys.exit("a console on the normal card:\n" + normal)
    print("ok")


if __name__ == "__main__":
    main()
