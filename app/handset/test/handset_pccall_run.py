#!/usr/bin/env python3
"""A PC's calls through the runner: pyserial (Debian python3-serial) opens
the PC UART's pseudo-terminal once the handset registered, which gives the
PC the AT link (AT: OK). ATD1002; answers OK and the panel snapshot is the
outgoing-call screen ("Connecting", 1002); END, typed on the runner's
terminal key input (--keys tty on a pseudo-terminal of the test's own),
ends the set-up and the screen leaves; the call was the MMI's, so the PC
has the link again once the interpreter's connect timer ran (AT: OK).
ATD1002 (a data call) shows the outgoing data screen; END there kills the
PC's connection and the PC reads NO CARRIER. Screens are compared with the
AT module's goldens. The runner's own cell answers no CM SERVICE REQUEST,
so no call connects; END comes well before the request's timer runs out.

usage: handset_pccall_run.py HANDSET GOLDEN_DIR
Exit 0 when every check passes, 1 on a failure (HANDSET_PCCALL_KEEP=DIR
keeps the snapshots), 77 when pyserial or ImageMagick's compare is
missing."""
from runnerproc import TtyRunner, read_until
import os
import re
import subprocess
import sys
import tempfile
import time
import shutil

SKIP = 77


WORK = [""]


def fail(text):
    """Ends the test; HANDSET_PCCALL_KEEP=DIR keeps the snapshots there."""
    print("FAIL:", text)
    keep = os.environ.get("HANDSET_PCCALL_KEEP")
    if keep and WORK[0]:
        shutil.copytree(WORK[0], keep, dirs_exist_ok=True)
    sys.exit(1)


def differing_pixels(a, b):
    """ImageMagick's count of differing pixels (None when it cannot compare).
    2% fuzz: the runner's status icons come one step off the harness's
    white (255,251,255 against 255,250,255)."""
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "2%", a, b, "null:"], capture_output=True, text=True)
    out = r.stderr.strip().split(" ")[0]
    return int(float(out)) if re.fullmatch(r"[0-9.e+]+", out) else None


class Runner(TtyRunner):
    """The runner in real time, its keys from a pseudo-terminal of ours."""

    def __init__(self, binary, workdir, screen):
        super().__init__([binary, "--image", os.path.join(workdir, "flash.img"), "--screen", screen,
                          "--seconds", "300"])


def command(port, line, answer, timeout=10):
    port.write(line)
    got = read_until(port, answer, timeout)
    if answer not in got:
        fail(f"{line!r}: expected {answer!r}, got {got!r}")
    return got


def snapshot(screen, path, what):
    """The panel's snapshot since the last one, moved to path."""
    if not os.path.exists(screen):
        fail(f"the panel did not change {what}")
    os.replace(screen, path)
    return path


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    handset, golden_dir = sys.argv[1], sys.argv[2]
    try:
        import serial
    except ImportError:
        print("SKIPPED: pyserial (python3-serial) is not installed")
        return SKIP
    if shutil.which("compare") is None:
        print("SKIPPED: ImageMagick's compare is not installed")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="handset-pccall-") as workdir:
        WORK[0] = workdir
        screen = os.path.join(workdir, "screen.png")
        runner = Runner(handset, workdir, screen)
        try:
            m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
            if not m:
                fail("the runner named no pseudo-terminal")
            path = m.group(1)
            if not runner.wait_line(r"^network: registration state 2", 120):
                fail("the handset did not register")
            time.sleep(1)
            snapshot(screen, os.path.join(workdir, "idle.png"), "before the PC")

            # The speech call: the interpreter hands it to the call screens.
            port = serial.Serial(path, 115200, timeout=0.2)
            command(port, b"AT\r", b"OK\r\n")
            command(port, b"ATD1002;\r", b"OK\r\n")
            time.sleep(2)
            call = snapshot(screen, os.path.join(workdir, "speech.png"), "after ATD1002;")
            golden = os.path.join(golden_dir, "at-speech-outgoing.png")
            diff = differing_pixels(call, golden)
            if diff != 0:
                fail(f"the speech call's screen differs from {golden} in {diff} pixels")
            print("ATD1002;: OK, the outgoing-call screen (Connecting, 1002) as the golden")
            runner.key(b"e")
            time.sleep(2)
            end = snapshot(screen, os.path.join(workdir, "speech-end.png"), "after END")
            if differing_pixels(end, golden) in (0, None):
                fail("the speech call's screen stayed after END")
            # The call was the MMI's: the PC's link comes back once the
            # interpreter's connect timer ran (2.5 s).
            time.sleep(2)
            port.reset_input_buffer()
            command(port, b"AT\r", b"OK\r\n")
            print("END: the call screen left; the PC has the link again (AT: OK)")

            # The PC's data call: END on its outgoing screen kills the
            # connection and the PC reads NO CARRIER.
            port.write(b"ATD1002\r")
            time.sleep(2)
            data = snapshot(screen, os.path.join(workdir, "data.png"), "after ATD1002")
            golden = os.path.join(golden_dir, "at-outgoing-data.png")
            diff = differing_pixels(data, golden)
            if diff != 0:
                fail(f"the data call's screen differs from {golden} in {diff} pixels")
            runner.key(b"e")
            got = read_until(port, b"NO CARRIER\r\n", 15)
            if b"NO CARRIER\r\n" not in got:
                fail(f"END on the data call: the PC read {got!r}, no NO CARRIER")
            time.sleep(2)
            end = snapshot(screen, os.path.join(workdir, "data-end.png"), "after END on the data call")
            if differing_pixels(end, golden) in (0, None):
                fail("the data call's screen stayed after END")
            command(port, b"AT\r", b"OK\r\n")
            print("ATD1002: the outgoing data screen as the golden; END: the PC read NO CARRIER, the screen left")
            port.close()
        finally:
            runner.stop()
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
