#!/usr/bin/env python3
"""A PC's data call through the runner with real programs at the far end:
the runner's cell takes data calls (--data-peer), the PC on the UART0
pseudo-terminal dials a 9600 bit/s non-transparent call (AT+CBST=7,0,1,
ATD1234, CONNECT). With the far end on a pseudo-terminal, socat echoes
it through cat: 10 KB from the PC come back unchanged. With the far end on
a TCP port, nc takes what the PC sends: 20 KB arrive byte-identical.

usage: handset_datacall_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when socat or nc is
missing."""
import os
import random
import select
import termios
import tty
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


class Runner:
    """The runner in real time; its output read line by line."""

    def __init__(self, binary, workdir, peer):
        self.proc = subprocess.Popen(
            [binary, "--image", os.path.join(workdir, "flash.img"), "--screen", "none", "--data-peer", peer,
             "--seconds", "400"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self.cv = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.cv:
                self.lines.append(line.rstrip("\n"))
                self.cv.notify_all()
        with self.cv:
            self.lines.append(None)
            self.cv.notify_all()

    def wait_line(self, pattern, timeout):
        deadline = time.monotonic() + timeout
        with self.cv:
            while True:
                for line in self.lines:
                    if line is None:
                        return None
                    m = re.search(pattern, line)
                    if m:
                        return m
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.cv.wait(left)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Port:
    """The PC's end of UART0: the pseudo-terminal raw, reads waiting up to
    0.2 s."""

    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        attrs = termios.tcgetattr(self.fd)
        attrs[4] = attrs[5] = termios.B115200
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)

    def write(self, data):
        return os.write(self.fd, data)

    def read(self, n):
        ready, _, _ = select.select([self.fd], [], [], 0.2)
        return os.read(self.fd, n) if ready else b""

    def close(self):
        os.close(self.fd)


def read_until(port, text, timeout):
    got = b""
    deadline = time.monotonic() + timeout
    while text not in got and time.monotonic() < deadline:
        got += port.read(256)
    return got


def dial(runner):
    """The PC's port once the handset registered, the call connected."""
    m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
    if not m:
        fail("the runner named no pseudo-terminal")
    if not runner.wait_line(r"^network: registration state 2", 120):
        fail("the handset did not register")
    time.sleep(1)
    port = Port(m.group(1))
    port.write(b"AT+CBST=7,0,1\r")
    if b"OK" not in read_until(port, b"OK\r\n", 10):
        fail("AT+CBST=7,0,1 not answered OK")
    port.write(b"ATD1234\r")
    got = read_until(port, b"CONNECT", 60)
    got += read_until(port, b"\r\n", 5)
    if b"CONNECT" not in got:
        fail(f"ATD1234: no CONNECT, got {got!r}")
    print("ATD1234:", got.strip().decode(errors="replace").replace("\r\n", " | "))
    return port


def pump(port, out, want, timeout, sink=None):
    """Writes out in pieces while reading; the octets read back."""
    back = b""
    sent = 0
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and (sent < len(out) or len(back) < want):
        if sent < len(out):
            sent += port.write(out[sent:sent + 256])
        back += port.read(4096)
        if sink is not None and sink():
            break
    return back


def echo_through_socat(handset, workdir):
    runner = Runner(handset, workdir, "pty")
    socat = None
    try:
        m = runner.wait_line(r"data calls: the far end on (\S+)", 60)
        if not m:
            fail("the runner named no far end")
        socat = subprocess.Popen(["socat", f"FILE:{m.group(1)},raw,echo=0", "EXEC:cat"])
        port = dial(runner)
        out = bytes(random.Random(7).randrange(256) for _ in range(10240))
        start = time.monotonic()
        back = pump(port, out, len(out), 120)
        took = time.monotonic() - start
        if back != out:
            fail(f"socat echo: {len(back)} octets back of {len(out)}, first difference at "
                 f"{next((i for i, (a, b) in enumerate(zip(back, out)) if a != b), min(len(back), len(out)))}")
        print(f"socat echo: 10240 octets back unchanged in {took:.1f} s")
        port.close()
    finally:
        if socat:
            socat.terminate()
        runner.stop()


def send_to_nc(handset, workdir, tcp_port):
    runner = Runner(handset, workdir, f"tcp:{tcp_port}")
    nc = None
    try:
        if not runner.wait_line(r"data calls: the far end on tcp", 60):
            fail("the runner named no far end")
        received = os.path.join(workdir, "nc.out")
        with open(received, "wb") as f:
            nc = subprocess.Popen(["nc", "127.0.0.1", str(tcp_port)], stdin=subprocess.PIPE, stdout=f)
            port = dial(runner)
            out = bytes(random.Random(11).randrange(256) for _ in range(20480))
            start = time.monotonic()
            pump(port, out, 0, 120, sink=lambda: os.path.getsize(received) >= len(out))
            deadline = time.monotonic() + 60
            while os.path.getsize(received) < len(out) and time.monotonic() < deadline:
                time.sleep(0.2)
            took = time.monotonic() - start
        with open(received, "rb") as f:
            got = f.read()
        if got != out:
            fail(f"nc: {len(got)} octets of {len(out)}, not identical")
        print(f"nc: 20480 octets byte-identical in {took:.1f} s ({len(out) / took:.0f} octets/s)")
        port.close()
    finally:
        if nc:
            nc.terminate()
        runner.stop()


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    p = s.getsockname()[1]
    s.close()
    return p


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for tool in ("socat", "nc"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed")
            return SKIP
    with tempfile.TemporaryDirectory(prefix="handset-datacall-") as workdir:
        echo_through_socat(sys.argv[1], workdir)
        send_to_nc(sys.argv[1], workdir, free_port())
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
