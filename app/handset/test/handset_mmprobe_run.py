#!/usr/bin/env python3
"""ModemManager, unmodified, on the runner's PC port in real time: the Linux
PC of tools/pclinux (QEMU) has the runner's pseudo-terminal as its ttyS0,
runs udev with a rule that marks that port for ModemManager (as one does
for a modem on a serial port), the system bus and ModemManager with its
allowlist-only filter, so that it probes that port alone. Checked: `mmcli
-L` lists one modem, `mmcli -m 0` shows the manufacturer, model and IMEI
the port gives for AT+CGMI, AT+CGMM and AT+CGSN; once enabled, the modem
is registered at home on the default cell's network with a signal quality
above 0 %. Twice: the PC boots once the handset is registered, then with
another runner as soon as the runner has its port (ModemManager then
probes while the handset starts). The commands ModemManager sent are printed (from its log),
with those answered with an error or not at all.

usage: handset_mmprobe_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner, QEMU's
PC or a program it needs is missing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from handset_pbk_run import SKIP, Runner, ask, fail  # noqa: E402

PCLINUX = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "pclinux", "pclinux.sh")
PROGRAMS = ["ModemManager", "mmcli", "dbus-daemon", "udevadm"]

# In the PC: udev marks ttyS0 for ModemManager, then the system bus and
# ModemManager; the modem is listed, shown, enabled and shown again.
GUEST = r"""set -u
PATH=/usr/sbin:/usr/bin:/sbin:/bin
# The PC's root is a chroot of its own: udev acts all the same.
export SYSTEMD_IGNORE_CHROOT=1
mkdir -p /run/udev/rules.d /run/dbus
echo 'SUBSYSTEM=="tty", KERNEL=="ttyS0", ENV{ID_MM_DEVICE_PROCESS}="1"' > /run/udev/rules.d/90-handset.rules
/usr/lib/systemd/systemd-udevd --daemon || exit 3
udevadm trigger --action=add --subsystem-match=tty
udevadm settle -t 30
dbus-daemon --system --fork || exit 4
ModemManager --filter-policy=ALLOWLIST-ONLY --log-level=DEBUG --log-file=/tmp/rig/mm.log &
found=
for i in $(seq 1 90); do
  if mmcli -L 2>/dev/null | grep -q /Modem/; then found=1; break; fi
  sleep 1
done
echo "== list"; mmcli -L
[ -n "$found" ] || exit 5
echo "== modem"; mmcli -m 0
echo "== enable"; mmcli -m 0 --enable --timeout=60
for i in $(seq 1 60); do
  if mmcli -m 0 | grep -q "state: .*registered"; then break; fi
  sleep 1
done
echo "== enabled"; mmcli -m 0
echo "== end"
"""


def skip(text):
    print("SKIP:", text)
    sys.exit(SKIP)


def field(text, name):
    """A value of mmcli's key-value listing ('name: value')."""
    m = re.search(r"\b%s: (.*?)\s*$" % re.escape(name), text, re.M)
    return m.group(1).strip() if m else None


def answer(fd, line):
    """The text line of an answer that ends in OK."""
    got = ask(fd, line)
    m = re.search(rb"\r\n([^\r\n]+)\r\n\r\nOK\r\n$", got)
    if not m:
        fail("%r: %r" % (line, got))
    return m.group(1).decode()


def section(log, name):
    m = re.search(r"^== %s\n(.*?)(?=^== |\Z)" % name, log, re.M | re.S)
    return m.group(1) if m else ""


def commands(mm_log):
    """What ModemManager sent on the port, in order, and the commands whose
    answer was an error or that had no final answer before the next one
    (an answer may come in pieces)."""
    sent, refused = [], []
    pending, text = None, ""
    for line in mm_log.splitlines():
        m = re.search(r"\[ttyS0/at\] (-->|<--) '(.*)'", line)
        if not m:
            continue
        if m.group(1) == "-->":
            if pending:
                refused.append("%s (no answer: %r)" % (pending, " ".join(text.split())))
            pending, text = m.group(2).replace("<CR>", ""), ""
            sent.append(pending)
        elif pending:
            text += m.group(2).replace("<CR>", "").replace("<LF>", "\n")
            final = re.search(r"(OK|ERROR(: \d+)?)\n$", text)
            if final:
                if "ERROR" in final.group(1):
                    refused.append("%s -> %s" % (pending, " ".join(text.split())))
                pending = None
    return sent, refused


def identity(port):
    """Manufacturer, model and IMEI as the port gives them."""
    fd = os.open(port, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    os.set_blocking(fd, False)
    try:
        return answer(fd, b"AT+CGMI\r"), answer(fd, b"AT+CGMM\r"), answer(fd, b"AT+CGSN\r")
    finally:
        os.close(fd)


def check(log, maker, model, imei):
    listed = section(log, "list")
    if listed.count("/Modem/") != 1:
        fail("mmcli -L lists %d modems" % listed.count("/Modem/"))
    if "[%s] %s" % (maker, model) not in listed:
        fail("mmcli -L: no '[%s] %s'" % (maker, model))
    shown = section(log, "modem")
    for name, want in (("manufacturer", maker), ("model", model), ("equipment id", imei)):
        if field(shown, name) != want:
            fail("mmcli -m 0: %s %r, not %r" % (name, field(shown, name), want))
    enabled = section(log, "enabled")
    state = field(enabled, "state") or ""
    if "registered" not in state and "connected" not in state:
        fail("enabled modem: state %r" % state)
    if field(enabled, "registration") != "home":
        fail("enabled modem: registration %r" % field(enabled, "registration"))
    if field(enabled, "operator id") != "00101":
        fail("enabled modem: operator id %r" % field(enabled, "operator id"))
    quality = re.match(r"(\d+)%", field(enabled, "signal quality") or "")
    if not quality or int(quality.group(1)) == 0:
        fail("enabled modem: signal quality %r" % field(enabled, "signal quality"))


def session(binary, early):
    """One runner and one PC: the PC boots once the handset is registered,
    or (early) as soon as the runner has its port, while the handset starts."""
    print("== the PC boots %s" % ("as the handset starts" if early else "once the handset is registered"))
    workdir = tempfile.mkdtemp(prefix="handset_mmprobe.")
    runner = Runner(binary, workdir)
    keep = bool(os.environ.get("HANDSET_MM_KEEP"))  # the PC's logs kept for a look
    try:
        m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
        if not m:
            fail("no pseudo-terminal")
        port = m.group(1)
        if not early:
            if not runner.wait_line(r"^network: registration state 2", 120):
                fail("not registered")
            maker, model, imei = identity(port)
        with open(os.path.join(workdir, "run.sh"), "w") as f:
            f.write(GUEST)
        try:
            subprocess.run(["bash", PCLINUX, "run", port, workdir], stdout=subprocess.DEVNULL,
                           stderr=subprocess.STDOUT, timeout=260)
        except subprocess.TimeoutExpired:
            fail("the PC did not finish in 260 s")
        if early:
            maker, model, imei = identity(port)
        log = open(os.path.join(workdir, "guest.log"), errors="replace").read()
        mm_log_path = os.path.join(workdir, "mm.log")
        mm_log = open(mm_log_path, errors="replace").read() if os.path.exists(mm_log_path) else ""
        sent, refused = commands(mm_log)
        print("ModemManager sent %d commands: %s" % (len(sent), " ".join(dict.fromkeys(sent))))
        for r in refused:
            print("  refused or unanswered: %s" % r)
        print(log)
        status = open(os.path.join(workdir, "status")).read().strip() if os.path.exists(
            os.path.join(workdir, "status")) else "none"
        if status != "0":
            fail("the PC's script ended with %s" % status)
        check(log, maker, model, imei)
    except SystemExit as e:
        if e.code not in (0, None):
            keep = True
            print("kept for a look: %s" % workdir)
        raise
    finally:
        runner.stop()
        if not keep:
            shutil.rmtree(workdir, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    binary = sys.argv[1]
    if not os.access(binary, os.X_OK):
        skip("no runner at %s" % binary)
    for p in PROGRAMS:
        if not shutil.which(p, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin"):
            skip("%s is not installed" % p)
    why = subprocess.run(["bash", PCLINUX, "check"], capture_output=True, text=True)
    if why.returncode != 0:
        skip("the Linux PC cannot run: %s" % why.stdout.strip())
    for early in (False, True):
        session(binary, early)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
