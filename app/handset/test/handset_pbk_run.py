#!/usr/bin/env python3
"""The runner's PC port with the phonebook and network commands, in real
time: a card of 250 ADN records (built from the runner's default card) is
read with AT+CPBR=1,250 over the pseudo-terminal (wall time and entries per
second printed), an entry written with +CPBW is read back; then, when
ModemManager, mmcli, socat and dbus-run-session are installed, ModemManager
(on a private session bus, through its test interface and a Unix socket
bridged to the pseudo-terminal) enables the handset and must see it
registered on 00101 with the card's IMSI (wall time to registered printed).

With --network, inside a test network's namespace (its NETLAB_ variables
set), only the ModemManager check runs, the runner joined to the network's
virtual Um as subscriber 1001: registered by the test network's MSC, with
the signal quality read from +CSQ.

usage: handset_pbk_run.py HANDSET [--network]
Exit 0 when every check passes, 1 on a failure, 77 when the runner is
missing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
PROFILE_SOURCE = os.path.join(HERE, "..", "..", "..", "HOST", "sim", "hsim41profiletab.cpp")


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def big_card(path):
    """The default card with 250 ADN records: "Name001", 0600000001 ..."""
    src = open(PROFILE_SOURCE).read()
    text = src[src.index('R"(') + 3:src.index(')";')]
    a, b = text.index("ef 7F10/6F3A"), text.index("ef 7F10/6F3B")
    adn = "ef 7F10/6F3A linear 250x30 read=CHV1 update=CHV1\n"
    for k in range(1, 251):
        d = "0600000%03d" % k
        bcd = "".join(d[2 * i + 1] + d[2 * i] for i in range(5))
        adn += 'record %d "Name%03d" %s 06 81 %s FF FF\n' % (k, k, "FF" * 9, bcd)
    with open(path, "w") as f:
        f.write(text[:a] + adn + text[b:])


class Runner:
    def __init__(self, binary, workdir, card=None, extra=None):
        args = [binary, "--image", os.path.join(workdir, "flash.img"), "--screen", "none", "--seconds", "300"]
        if card:
            args += ["--sim", card]
        args += extra or []
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def wait_line(self, pattern, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for line in list(self.lines):
                m = re.search(pattern, line)
                if m:
                    return m
            time.sleep(0.05)
        return None

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def ask(fd, line, timeout=60.0):
    os.write(fd, line)
    got = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and not re.search(rb"(OK|ERROR(: \d+)?)\r\n$", got):
        try:
            got += os.read(fd, 4096)
        except BlockingIOError:
            time.sleep(0.001)
    return got


def phonebook(binary, workdir):
    card = os.path.join(workdir, "big.sim")
    big_card(card)
    runner = Runner(binary, workdir, card)
    try:
        m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
        if not m:
            fail("no pseudo-terminal")
        if not runner.wait_line(r"^network: registration state 2", 120):
            fail("not registered")
        fd = os.open(m.group(1), os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)
        os.set_blocking(fd, False)
        try:
            if ask(fd, b"ATE0+CMEE=1\r")[-6:] != b"\r\nOK\r\n":
                fail("ATE0+CMEE=1")
            if ask(fd, b"AT+CPBS?\r") != b'\r\n+CPBS: "SM",250,250\r\n\r\nOK\r\n':
                fail("AT+CPBS?")
            expected = b"".join(b'\r\n+CPBR: %d,"0600000%03d",129,"Name%03d"' % (k, k, k) for k in range(1, 251))
            expected += b"\r\n\r\nOK\r\n"
            for _ in range(3):
                t0 = time.monotonic()
                got = ask(fd, b"AT+CPBR=1,250\r")
                wall = time.monotonic() - t0
                if got != expected:
                    fail("AT+CPBR=1,250: %r" % got[-80:])
                print("AT+CPBR=1,250 over the pty: %d bytes in %.3f s, %.0f entries/s" % (len(got), wall, 250 / wall))
            if ask(fd, b'AT+CPBW=5,"+33612345678",145,"Written"\r') != b"\r\nOK\r\n":
                fail("AT+CPBW")
            if ask(fd, b"AT+CPBR=5\r") != b'\r\n+CPBR: 5,"+33612345678",145,"Written"\r\n\r\nOK\r\n':
                fail("AT+CPBR=5 after +CPBW")
        finally:
            os.close(fd)
    finally:
        runner.stop()


MM_SCRIPT = r"""
ModemManager --test-session --test-no-udev --no-auto-scan --test-enable --debug > "$1/mm.log" 2>&1 &
MM=$!
sleep 3
gdbus call --session --dest org.freedesktop.ModemManager1 --object-path /org/freedesktop/ModemManager1 \
  --method org.freedesktop.ModemManager1.Test.SetProfile pc generic "['$1/modem.sock']" > /dev/null
for i in $(seq 60); do mmcli --test-session -L 2>/dev/null | grep -q Modem/ && break; sleep 1; done
sleep 5
T0=$(date +%s.%N)
mmcli --test-session -m any -e
for i in $(seq 120); do mmcli --test-session -m any | grep -q "state: .*registered" && break; sleep 0.25; done
T1=$(date +%s.%N)
echo "enable to registered: $(python3 -c "print(round($T1 - $T0, 2))") s"
mmcli --test-session -m any
mmcli --test-session -i any
kill $MM
"""


def refused_commands(log):
    """The AT commands of ModemManager's debug log that got an error."""
    refused, last = [], None
    try:
        lines = open(log, errors="replace").read().splitlines()
    except OSError:
        return refused
    for line in lines:
        m = re.search(r"--> '(.*?)(<CR>)?'", line)
        if m:
            last = m.group(1)
        elif "<-- '" in line and "ERROR" in line and last and last not in refused:
            refused.append(last.replace("<CR><LF>", ""))
    return refused


def modem_manager(binary, workdir, extra=None):
    tools = ["ModemManager", "mmcli", "socat", "dbus-run-session", "gdbus"]
    if not all(shutil.which(t) for t in tools):
        print("ModemManager check skipped: needs", ", ".join(tools))
        return False
    runner = Runner(binary, os.path.join(workdir, "mm"), None, extra)
    socat = None
    try:
        m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
        if not m or not runner.wait_line(r"^network: registration state 2", 120):
            fail("runner for ModemManager")
        sock = os.path.join(workdir, "modem.sock")
        socat = subprocess.Popen(["socat", "UNIX-LISTEN:%s,fork" % sock, "FILE:%s,raw,echo=0" % m.group(1)])
        out = subprocess.run(["dbus-run-session", "--", "bash", "-c", MM_SCRIPT, "mm", workdir], capture_output=True,
                             text=True, timeout=240).stdout
        print(out)
        refused = refused_commands(os.path.join(workdir, "mm.log"))
        print("commands answered with an error: %s" % (", ".join(refused) or "none"))
        wants = [r"state: .*registered", r"operator id: 00101", r"imsi: 001010000000001",
                 r"equipment id: \d{15}\b"]
        if extra:
            wants.append(r"signal quality: [1-9]\d*%")
        for want in wants:
            if not re.search(want, out):
                fail("ModemManager: no " + want)
        return True
    finally:
        if socat:
            socat.terminate()
            socat.wait()
        runner.stop()


def main():
    args = sys.argv[1:]
    network = "--network" in args
    args = [a for a in args if a != "--network"]
    if len(args) != 1 or not os.access(args[0], os.X_OK):
        print(__doc__)
        return SKIP
    env = os.environ
    if network and not all(k in env for k in ("NETLAB_DL_GROUP", "NETLAB_GSMTAP_PORT")):
        print("skipped: not inside a test network (NETLAB_ variables)")
        return SKIP
    with tempfile.TemporaryDirectory() as workdir:
        os.mkdir(os.path.join(workdir, "mm"))
        if network:
            um = ["--virtual-um", "%s:%s" % (env["NETLAB_DL_GROUP"], env["NETLAB_GSMTAP_PORT"])]
            if not modem_manager(args[0], workdir, um):
                return SKIP
        else:
            phonebook(args[0], workdir)
            modem_manager(args[0], workdir)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
