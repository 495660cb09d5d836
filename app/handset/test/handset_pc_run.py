#!/usr/bin/env python3
"""The runner's PC port on its pseudo-terminal, driven by the programs a PC
uses with a phone: pyserial (Debian python3-serial) checks the exact bytes of
echo, S3 S4 framing, V0 and "A/", of AT&V, ATI0-ATI9 and AT+GCAP, and that a
profile stored with AT&W1 is restored by ATZ1 after a restart of the runner
on the same flash image; chat (Debian ppp) runs a dial-up script.
Opening the port raises DTR, which gives UART0 to the AT interpreter; closing
it for more than 2 s hands UART0 back. Prints the wall round trip of "AT" ->
"OK" (median and 99th percentile) beside the UART's character time.

usage: handset_pc_run.py HANDSET [--lines N]
Exit 0 when every check passes, 1 on a failure, 77 when pyserial or chat is
missing."""
from runnerproc import RunnerProcess
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


class Runner(RunnerProcess):
    """The runner in real time on a fresh image; its console lines are kept."""

    def __init__(self, binary, workdir):
        super().__init__([binary, "--image", os.path.join(workdir, "flash.img"), "--screen", "none",
                          "--seconds", "600"])


def exchange(port, sent, expected, timeout=10.0):
    """Sends bytes and reads until the expected answer's length has come."""
    port.write(sent)
    got = b""
    deadline = time.monotonic() + timeout
    while len(got) < len(expected) and time.monotonic() < deadline:
        got += port.read(len(expected) - len(got))
    time.sleep(0.05)
    got += port.read(256)  # anything beyond the answer
    if got != expected:
        fail(f"{sent!r}: expected {expected!r}, got {got!r}")


def profile(e, v, x):
    return (b"E%d Q0 V%d X%d &C1 &D2 &K0 +FCLASS:0\r\n" % (e, v, x) +
            b"S00:000 S03:013 S04:010 S05:008 S07:050 S08:002 S10:014\r\n")


def profiles(active, stored0, stored1):
    """The three groups of AT&V, each (E, V, X), and the final OK."""
    return (b"\r\nACTIVE PROFILE:\r\n" + profile(*active) + b"\r\nSTORED PROFILE 0:\r\n" + profile(*stored0) +
            b"\r\nSTORED PROFILE 1:\r\n" + profile(*stored1) + b"\r\nOK\r\n")


# The identification of this build (the runner's image has no production
# checksum programmed; its IMEI is the test IMEI the runner writes into a
# new image).
IDENTIFICATION = [
    (b"ATI0\r", b"\r\nWVX-Q5N2\r\n\r\nOK\r\n"), (b"ATI1\r", b"\r\n0x0\r\n\r\nOK\r\n"),
    (b"ATI2\r", b"\r\nOK\r\n"), (b"ATI3\r", b"\r\n120107\r\n\r\nOK\r\n"),
    (b"ATI4\r", b"\r\nVELMORA VELMORA PLATFORM SW R1.0\r\n\r\nOK\r\n"),
    (b"ATI5\r", b"\r\nVELMORA\r\n\r\nOK\r\n"), (b"ATI6\r", b"\r\nOK\r\n"), (b"ATI7\r", b"\r\nOK\r\n"),
    (b"ATI8\r", b"\r\nOK\r\n"), (b"ATI9\r", b"\r\n001010 00 000001 0\r\n\r\nOK\r\n"),
    (b"AT+GCAP\r", b"\r\n+GCAP:+FCLASS,+CGSM\r\n\r\nOK\r\n"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("handset")
    parser.add_argument("--lines", type=int, default=1000, help="lines of the round-trip figure")
    args = parser.parse_args()
    try:
        import serial
    except ImportError:
        print("SKIPPED: pyserial (python3-serial) is not installed")
        return SKIP
    chat = shutil.which("chat") or shutil.which("chat", path="/usr/sbin:/sbin")
    if not chat:
        print("SKIPPED: chat (ppp) is not installed")
        return SKIP

    with tempfile.TemporaryDirectory(prefix="handset-pc-") as workdir:
        runner = Runner(args.handset, workdir)
        try:
            m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
            if not m:
                fail("the runner named no pseudo-terminal")
            path = m.group(1)
            # The SIM start-up's end shows as the first registration report;
            # the interpreter ends a PC connection on a SIM error before it.
            if not runner.wait_line(r"^network: registration state", 120):
                fail("the runner reported no registration state")

            port = serial.Serial(path, 115200, timeout=0.2)
            exchange(port, b"AT\r", b"AT\r\r\nOK\r\n")
            exchange(port, b"ATE0\r", b"ATE0\r\r\nOK\r\n")
            exchange(port, b"AT\r", b"\r\nOK\r\n")
            exchange(port, b"A/", b"\r\nOK\r\n")
            exchange(port, b"ATV0\r", b"0\r")
            exchange(port, b"AT\r", b"0\r")
            exchange(port, b"ATV1\r", b"\r\nOK\r\n")
            exchange(port, b"AT&V\r", profiles((0, 1, 4), (1, 1, 4), (1, 1, 4)))
            for line, answer in IDENTIFICATION:
                exchange(port, line, answer)
            # Round trips: from the line's last byte written to the final result.
            times = []
            for _ in range(args.lines):
                t = time.monotonic()
                port.write(b"AT\r")
                got = b""
                while len(got) < 6:
                    got += port.read(6 - len(got))
                    if len(got) < 6 and time.monotonic() - t > 10:
                        fail(f"no OK within 10 s (got {got!r})")
                times.append(time.monotonic() - t)
                if got != b"\r\nOK\r\n":
                    fail(f"AT: expected OK, got {got!r}")
            exchange(port, b"ATE1\r", b"\r\nOK\r\n")
            port.close()
            times.sort()
            char_us = 10 / 115200 * 1e6
            print(f"AT round trip over the pty, {len(times)} lines: median {times[len(times) // 2] * 1e3:.2f} ms, "
                  f"99th percentile {times[min(len(times) - 1, len(times) * 99 // 100)] * 1e3:.2f} ms "
                  f"(UART character time {char_us:.1f} us, 9 characters {9 * char_us / 1e3:.2f} ms)")

            # DTR off for longer than the 2 s drop window ends the connection;
            # chat opens the port again and is answered.
            time.sleep(3)
            with open(path, "rb", buffering=0) as rx, open(path, "wb", buffering=0) as tx:
                r = subprocess.run([chat, "-v", "-t", "10", "", "AT", "OK", "ATE1V1", "OK", "AT*CHECKSTATE",
                                    "ATP state: IDLE"], stdin=rx, stdout=tx, stderr=subprocess.PIPE, text=True,
                                   timeout=60)
            if r.returncode != 0:
                fail(f"chat exited {r.returncode}: {r.stderr.strip()}")
            print("chat: AT, ATE1V1 and AT*CHECKSTATE answered")

            # Profile 1 stored, then restored after a restart on the same image.
            port = serial.Serial(path, 115200, timeout=0.2)
            time.sleep(0.3)
            port.reset_input_buffer()  # what chat left unread
            exchange(port, b"ATE0V0X2&W1\r", b"ATE0V0X2&W1\r0\r")
            port.close()
            time.sleep(2)  # the parameter store writes its section to the flash
        finally:
            runner.stop()
        runner = Runner(args.handset, workdir)
        try:
            m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
            if not m or not runner.wait_line(r"^network: registration state", 120):
                fail("the restarted runner")
            port = serial.Serial(m.group(1), 115200, timeout=0.2)
            # The start put the defaults back (the card's start resets them):
            # echo on until profile 1 is restored.
            exchange(port, b"ATZ1\r", b"ATZ1\r0\r")
            exchange(port, b"ATV1\r", b"\r\nOK\r\n")
            exchange(port, b"AT&V\r", profiles((0, 1, 2), (1, 1, 4), (0, 0, 2)))
            port.close()
            print("AT&W1 kept across a restart, restored by ATZ1")
        finally:
            runner.stop()
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
