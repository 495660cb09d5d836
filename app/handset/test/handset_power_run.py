#!/usr/bin/env python3
"""The runner's power key: a key script holds END on the idle screen at 30 s
(the handset switches off in order, the runner says so and goes on) and ON
at 60 s (it switches on and registers again), as fast as the machine can,
until 120 virtual seconds. A short END while off does nothing.

usage: handset_power_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner is missing."""
import os
import re
import subprocess
import sys
import tempfile

SKIP = 77


def fail(text, out=""):
    print("FAIL:", text)
    print(out)
    sys.exit(1)


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print("runner missing")
        sys.exit(SKIP)
    with tempfile.TemporaryDirectory() as d:
        keys = os.path.join(d, "power.keys")
        with open(keys, "w") as f:
            f.write("# off, a short END while off, on again\n30 END hold 4\n45 END\n60 ON hold 6\n")
        run = subprocess.run([sys.argv[1], "--fast", "--seconds", "120", "--keys", keys, "--image",
                              os.path.join(d, "flash.img"), "--screen", "none"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
        out = run.stdout
        if run.returncode != 0:
            fail("the runner ended with %d" % run.returncode, out)
        lines = out.splitlines()
        off = [i for i, l in enumerate(lines) if re.match(r"handset switched off at (3[1-9]|4[0-4])\.\d+ s virtual", l)]
        on = [i for i, l in enumerate(lines) if re.match(r"handset switched on by its power key at 66\.000 s virtual", l)]
        if len(off) != 1 or len(on) != 1 or not off[0] < on[0]:
            fail("not one switch-off after the held END and one switch-on after the held ON", out)
        registered = [i for i, l in enumerate(lines) if "registration state 2," in l]
        if not any(i < off[0] for i in registered) or not any(i > on[0] for i in registered):
            fail("not registered before the switch-off and again after the switch-on", out)
        if not lines[-1].startswith("handset stopped at 120.000 s virtual") or "switched off)" in lines[-1]:
            fail("the run did not go on to 120 s switched on", out)
    print("ok")


if __name__ == "__main__":
    main()
