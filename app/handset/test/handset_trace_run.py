#!/usr/bin/env python3
"""The trace UART with the developers' decoder: the runner runs as fast as it
can with --uart1 file:OUT:IN, IN holding the PC's TRA_APPL_ON_REQ for the
MMI, and FW_SCRIPT_TRACE=12 running a script's MCC_TRACE at 12 virtual
seconds; tools/tracedec/tracedec.py reads OUT and shows the script's line,
then " CALL[0] MENU[0] ", with no checksum error and no sequence gap.

usage: handset_trace_run.py HANDSET TRACEDEC
Exit 0 when every check passes, 1 on a failure, 77 when the runner is
missing."""
import os
import subprocess
import sys
import tempfile

SKIP = 77
TD_SC, MMI, TRA_APPL_ON_REQ = 59, 51, 0x3B30


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def pc_frame(to, op, body, sender=0x3F):
    """A frame as the PC sends it: 0xAA, type 2, length, message, checksum."""
    n = 8 + len(body)
    f = [0xAA, 2, n >> 8, n & 0xFF]
    for w in (n, sender, to, op):
        f += [w >> 8, w & 0xFF]
    f += body
    return bytes(f + [-sum(f[1:]) & 0xFF])


def main():
    if len(sys.argv) != 3 or not os.access(sys.argv[1], os.X_OK):
        print("runner missing")
        sys.exit(SKIP)
    handset, tracedec = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as d:
        pc, out = os.path.join(d, "pc.bin"), os.path.join(d, "t.bin")
        with open(pc, "wb") as f:
            f.write(pc_frame(TD_SC, TRA_APPL_ON_REQ, [MMI, 0]))
        env = dict(os.environ, FW_SCRIPT_TRACE="12")
        r = subprocess.run([handset, "--fast", "--seconds", "14", "--image", os.path.join(d, "flash.img"),
                            "--screen", "none", "--uart0", "none", "--uart1", "file:%s:%s" % (out, pc)],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240, env=env)
        if r.returncode != 0 or "script trace: run at" not in r.stdout:
            fail("runner exit %d:\n%s" % (r.returncode, r.stdout))
        t = subprocess.run([sys.executable, tracedec, out], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           text=True)
        lines = t.stdout.splitlines()
        print(lines[-1] if lines else "tracedec printed nothing")
        if t.returncode != 0:
            fail("tracedec exit %d:\n%s" % (t.returncode, t.stdout[-4000:]))
        at = [i for i, line in enumerate(lines) if 'code 255 "script trace 1 2 3 4"' in line]
        if len(at) != 1:
            fail("the script's line %s times:\n%s" % (len(at), t.stdout[-4000:]))
        print(lines[at[0]])
        print(lines[at[0] + 1])
        if 'code 255 " CALL[0] MENU[0] "' not in lines[at[0] + 1]:
            fail("no CALL/MENU line after the script's")
    print("ok")


if __name__ == "__main__":
    main()
