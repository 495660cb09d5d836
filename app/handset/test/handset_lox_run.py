#!/usr/bin/env python3
"""The call logs read and emptied by a PC through the runner: on a fresh
image, the default cell's network calls in speech from 1002 twice
(FW_SPEECH_CALL_IN): the first call is answered with SEND and ended with
END (received), the second refused with END while it rings (missed), keys
typed on the runner's terminal key input; then the PC dials ATD1002; on
the PC UART's pseudo-terminal (pyserial), the far end answers and END
ends it (dialled). The PC sets the clock first (AT+CCLK, 3 March 2007
09:05). Over the same pseudo-terminal AT+LOXR? counts one call in each
list, AT+LOXR=n,1 gives each list's call: 1002 on 03/03/07 at 09:05 or a
few minutes later; AT+LOXE=1 empties the missed list (AT+LOXR? after: 0
missed, the others kept, AT+LOXR=1,1 an empty record); list 4 is
refused.

usage: handset_lox_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when pyserial is
missing."""
from runnerproc import TtyRunner, read_until
import os
import re
import sys
import tempfile
import time

SKIP = 77
CALLER = "1002"
# The clock set by the PC: 3 March 2007 09:05.
CLOCK = b'AT+CCLK="07/03/03,09:05:00+00"\r'


class Runner(TtyRunner):
    """The runner in real time, its keys from a pseudo-terminal of ours."""

    def __init__(self, binary, workdir):
        os.environ["FW_SPEECH_CALL_IN"] = CALLER
        os.environ["FW_SPEECH_CALLS_IN"] = "2"
        super().__init__([binary, "--image", os.path.join(workdir, "flash.img"), "--screen", "none",
                          "--seconds", "400"])
        self.seen = 0

    def next_line(self, pattern, timeout):
        """The next console line after the last one found that matches."""
        deadline = time.monotonic() + timeout
        with self.cv:
            while True:
                for i in range(self.seen, len(self.lines)):
                    line = self.lines[i]
                    if line is None:
                        return None
                    if re.search(pattern, line):
                        self.seen = i + 1
                        return line
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cv.wait(left)


RUNNER = [None]


def fail(text):
    """Ends the test, the runner's last console lines shown."""
    if RUNNER[0] is not None:
        with RUNNER[0].cv:
            for line in RUNNER[0].lines[-30:]:
                print("runner:", line)
    print("FAIL:", text)
    sys.exit(1)


def command(port, line, answer=b"OK\r\n", timeout=10):
    """The answer to an AT command line (ERROR ends it too)."""
    port.reset_input_buffer()
    port.write(line)
    got = read_until(port, [answer, b"ERROR"], timeout)
    if answer not in got:
        fail(f"{line!r}: expected {answer!r}, got {got!r}")
    return got.decode("latin-1")


def expect_step(runner, what, timeout=60):
    if runner.next_line(r"^network: speech " + what, timeout) is None:
        fail(f"the network's speech call: no '{what}'")


def press_until(runner, key, what, tries=8):
    """The key typed every 4 s until the network sees the step: a key is
    not taken while the ringing screen reads the caller's name (right
    after the start the phonebook's reads take longer)."""
    for _ in range(tries):
        runner.key(key)
        if runner.next_line(r"^network: speech " + what, 4) is not None:
            return
    fail(f"the network's speech call: no '{what}' after {key!r}")


def call_in(runner, answer):
    """The network's call from 1002: answered with SEND and ended with END,
    or refused with END."""
    expect_step(runner, "call to the handset alerting")
    if answer:
        press_until(runner, b"s", "call to the handset answered")
        time.sleep(2)
    press_until(runner, b"e", "call ended")


def logged(port, kind):
    """List kind's newest call: (day, month, year, minute, hour, number)."""
    got = command(port, f"AT+LOXR={kind},1\r".encode())
    m = re.search(r'\+LOXR: (\d+),(\d+),(\d+),(\d+),\d+,(\d+),(\d+),"([^"]*)"', got)
    if not m or int(m.group(1)) != kind:
        fail(f"AT+LOXR={kind},1: {got!r}")
    return tuple(int(g) for g in m.groups()[1:6]) + (m.group(7),)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    try:
        import serial
    except ImportError:
        print("SKIPPED: pyserial (python3-serial) is not installed")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="handset-lox-") as workdir:
        runner = Runner(sys.argv[1], workdir)
        RUNNER[0] = runner
        try:
            m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
            if not m:
                fail("the runner named no pseudo-terminal")
            path = m.group(1)
            if not runner.wait_line(r"^network: registration state 2", 120):
                fail("the handset did not register")
            # The clock set by the PC, its port closed again: the calls to
            # the handset are the keypad's (with the PC's link up they ring
            # on its line too).
            port = serial.Serial(path, 115200, timeout=0.2)
            time.sleep(1)
            command(port, b"AT\r")
            command(port, CLOCK)
            port.close()
            time.sleep(2)
            call_in(runner, answer=True)
            call_in(runner, answer=False)
            print("received and missed: the network's calls from 1002 answered and refused")
            time.sleep(3)
            port = serial.Serial(path, 115200, timeout=0.2)
            time.sleep(1)
            command(port, b"AT\r")
            command(port, b"ATD1002;\r")
            expect_step(runner, "call from the handset connected", 15)
            time.sleep(3)
            runner.key(b"e")
            expect_step(runner, "call ended", 15)
            time.sleep(3)
            print("dialled: ATD1002; answered, ended with END")

            got = command(port, b"AT+LOXR?\r")
            if "+LOXR: 1,20,1,20,1,20" not in got:
                fail(f"AT+LOXR?: {got!r}, not one call in each list")
            for kind in (1, 2, 3):
                day, month, year, minute, hour, number = logged(port, kind)
                if number != CALLER or (day, month, year, hour) != (3, 3, 7, 9) or not 5 <= minute <= 9:
                    fail(f"list {kind}: {number} on {day}/{month}/{year} {hour}:{minute}, not 1002 at 03/03/07 09:05+")
                print(f"AT+LOXR={kind},1: {number} on {day:02}/{month:02}/{year:02} {hour:02}:{minute:02}")

            command(port, b"AT+LOXE=1\r")
            got = command(port, b"AT+LOXR?\r")
            if "+LOXR: 0,20,1,20,1,20" not in got:
                fail(f"AT+LOXR? after AT+LOXE=1: {got!r}")
            if logged(port, 1)[5] != "":
                fail("AT+LOXR=1,1 after AT+LOXE=1: the missed call still read")
            command(port, b"AT+LOXR=4,1\r", b"ERROR")
            for kind in (2, 3):
                if logged(port, kind)[5] != CALLER:
                    fail(f"list {kind} lost its call to AT+LOXE=1")
            print("AT+LOXE=1: the missed list empty, the received and dialled calls kept")
            port.close()
        finally:
            runner.stop()
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
