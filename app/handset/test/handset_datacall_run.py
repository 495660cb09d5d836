#!/usr/bin/env python3
"""A PC's data call through the runner with real programs at the far end:
the runner's cell takes data calls (--data-peer), the PC on the UART0
pseudo-terminal dials a 9600 bit/s non-transparent call (AT+CBST=7,0,1,
ATD1234, CONNECT). With the far end on a pseudo-terminal, socat echoes
it through cat: 10 KB from the PC come back unchanged, and so on a
transparent call (AT+CBST=7,0,0). With the far end on
a TCP port, nc takes what the PC sends: 20 KB arrive byte-identical.
Where user-mode Linux is installed (Debian user-mode-linux; the host
kernel has no PPP), pppd runs at both ends, each in a user-mode Linux of
its own on one of the runner's pseudo-terminals: the PC's dials with chat
(AT+CBST=7,0,1, ATD1234), the far end's is a dial-in server (require-pap,
10.98.0.1:10.98.0.2), 1% of the frames lost each way (--data-loss 10);
both log IPCP up, ping -c 20 is answered and 100 KB sent with nc over the
link arrive byte-identical. Without it that check
says skipped and the others run.

usage: handset_datacall_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when socat or nc is
missing."""
from runnerproc import RunnerProcess, read_until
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
import time

SKIP = 77


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


class Runner(RunnerProcess):
    """The runner in real time with its data-call far end."""

    def __init__(self, binary, workdir, peer, loss=0):
        super().__init__([binary, "--image", os.path.join(workdir, "flash.img"), "--screen", "none",
                          "--data-peer", peer, "--data-loss", str(loss), "--seconds", "400"],
                         stdin=subprocess.DEVNULL)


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


def dial(runner, cbst=b"AT+CBST=7,0,1"):
    """The PC's port once the handset registered, the call connected."""
    m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
    if not m:
        fail("the runner named no pseudo-terminal")
    if not runner.wait_line(r"^network: registration state 2", 120):
        fail("the handset did not register")
    time.sleep(1)
    port = Port(m.group(1))
    port.write(cbst + b"\r")
    if b"OK" not in read_until(port, b"OK\r\n", 10):
        fail(f"{cbst.decode()} not answered OK")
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


def echo_through_socat(handset, workdir, cbst=b"AT+CBST=7,0,1"):
    runner = Runner(handset, workdir, "pty")
    socat = None
    try:
        m = runner.wait_line(r"data calls: the far end on (\S+)", 60)
        if not m:
            fail("the runner named no far end")
        socat = subprocess.Popen(["socat", f"FILE:{m.group(1)},raw,echo=0", "EXEC:cat"])
        port = dial(runner, cbst)
        out = bytes(random.Random(7).randrange(256) for _ in range(10240))
        start = time.monotonic()
        back = pump(port, out, len(out), 120)
        took = time.monotonic() - start
        if back != out:
            fail(f"socat echo: {len(back)} octets back of {len(out)}, first difference at "
                 f"{next((i for i, (a, b) in enumerate(zip(back, out)) if a != b), min(len(back), len(out)))}")
        print(f"socat echo ({cbst.decode()}): 10240 octets back unchanged in {took:.1f} s")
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


UML_COMMON = """mount -t proc proc /proc
mount -t sysfs sys /sys
M=$(ls -d /usr/lib/uml/modules/*/kernel | head -1)
for m in drivers/net/slip/slhc drivers/net/ppp/ppp_generic lib/crc-ccitt drivers/net/ppp/ppp_async; do
  insmod $M/$m.ko
done
[ -e /dev/ppp ] || mknod /dev/ppp c 108 0
[ -e /dev/ttyS0 ] || mknod /dev/ttyS0 c 4 64
mount -t tmpfs etcppp /etc/ppp
mount -t tmpfs run /run
ip link set lo up
"""

UML_SERVER = """#!/bin/sh
exec > {w}/server.log 2>&1
{common}
printf 'pc * secret 10.98.0.2\\n' > /etc/ppp/pap-secrets
chmod 600 /etc/ppp/pap-secrets
nc -l 5001 > {w}/ppp.in &
pppd /dev/ttyS0 115200 nodetach local passive require-pap 10.98.0.1:10.98.0.2 noccp novj nodefaultroute \\
  logfile {w}/server.ppp
"""

UML_CLIENT = """#!/bin/sh
exec > {w}/client.log 2>&1
{common}
pppd /dev/ttyS0 115200 local noauth user pc password secret noccp novj nodefaultroute logfile {w}/client.ppp \\
  connect "chat -v '' AT OK AT+CBST=7,0,1 OK ATD1234 CONNECT" &
i=0
while [ $i -lt 120 ] && ! ip addr show ppp0 2>/dev/null | grep -q 10.98.0.2; do sleep 1; i=$((i+1)); done
ping -c 20 10.98.0.1
date +%s.%N > {w}/nc.start
nc -q 2 10.98.0.1 5001 < {w}/ppp.out
date +%s.%N > {w}/nc.end
poweroff -f
"""


def uml(workdir, name, pty):
    script = os.path.join(workdir, name + ".sh")
    return subprocess.Popen(
        ["linux.uml", "mem=128M", "root=/dev/root", "rootfstype=hostfs", "rw", "init=" + script,
         "ssl0=tty:" + pty, "con=null", "umid=" + name, "uml_dir=" + workdir],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def pppd_through_uml(handset, workdir):
    """pppd at both ends in user-mode Linux; ping and nc over the link."""
    w = os.path.join(workdir, "ppp")
    os.makedirs(w)
    for name, text in (("server", UML_SERVER), ("client", UML_CLIENT)):
        with open(os.path.join(w, name + ".sh"), "w") as f:
            f.write(text.format(w=w, common=UML_COMMON))
        os.chmod(os.path.join(w, name + ".sh"), 0o755)
    out = bytes(random.Random(13).randrange(256) for _ in range(102400))
    with open(os.path.join(w, "ppp.out"), "wb") as f:
        f.write(out)
    runner = Runner(handset, workdir, "pty", loss=10)
    procs = []
    try:
        far = runner.wait_line(r"data calls: the far end on (\S+)", 60)
        pc = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
        if not far or not pc:
            fail("the runner named no pseudo-terminals")
        if not runner.wait_line(r"^network: registration state 2", 120):
            fail("the handset did not register")
        procs.append(uml(w, "server", far.group(1)))
        time.sleep(5)
        client = uml(w, "client", pc.group(1))
        procs.append(client)
        try:
            client.wait(300)
        except subprocess.TimeoutExpired:
            fail("the PC's user-mode Linux did not finish")

        def text(name):
            path = os.path.join(w, name)
            return open(path, errors="replace").read() if os.path.exists(path) else ""
        log = text("client.log")
        for name in ("client.ppp", "server.ppp"):
            if "local  IP address" not in text(name):
                fail(f"{name}: IPCP not up:\n{text(name)[-2000:]}")
        m = re.search(r"20 packets transmitted, (\d+) received", log)
        if not m or m.group(1) != "20":
            fail(f"ping over the link: {m.group(0) if m else log[-1500:]}")
        time.sleep(2)
        with open(os.path.join(w, "ppp.in"), "rb") as f:
            got = f.read()
        if got != out:
            fail(f"nc over PPP: {len(got)} octets of {len(out)}, not identical")
        rtt = re.search(r"rtt min/avg/max/mdev = ([0-9./]+)", log)
        try:
            took = float(text("nc.end")) - float(text("nc.start"))
        except ValueError:
            took = float("nan")
        print("pppd: IPCP up at both ends (10.98.0.2 - 10.98.0.1); ping 20/20 answered"
              f"{' (rtt ' + rtt.group(1) + ' ms)' if rtt else ''}; nc 102400 octets byte-identical over PPP "
              f"in {took:.0f} s ({len(out) / took:.0f} octets/s), 1% of the frames lost each way")
    finally:
        for p in procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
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
        echo_through_socat(sys.argv[1], workdir, b"AT+CBST=7,0,0")
        send_to_nc(sys.argv[1], workdir, free_port())
        if shutil.which("linux.uml") and shutil.which("pppd") and os.path.isdir("/usr/lib/uml/modules"):
            pppd_through_uml(sys.argv[1], workdir)
        else:
            print("pppd: skipped (user-mode Linux with its modules, or pppd, is not installed)")
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
