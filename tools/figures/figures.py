#!/usr/bin/env python3
"""Figures of the handset on the test network: starts a CS network of its own
(tools/netlab, as root), runs the handset binary on it with --virtual-um and a
fresh flash image, and prints

  - power-on to the first APPI_NET_REGISTRATION_IND of normal service, in
    virtual and in wall time (as the runner reports it);
  - the location update's messages in the air capture, each with its virtual
    time after power-on and the step from the one before;
  - the processor time of the handset process (the network's elements apart)
    while camped idle, measured over --minutes after the registration and
    scaled to one hour.

    tools/figures/figures.py [--handset BIN] [--minutes N] [--dir DIR] [--shim LIB]

Nothing here is a test: the figures are for reading. Exit code 77 when the
machine cannot run the network (the reason is printed).
"""
import argparse
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
NETLAB = os.path.join(ROOT, "tools", "netlab", "netlab.py")
SKIP = 77
REGISTERED = re.compile(r"network: registration state 2,.* ([0-9.]+) s virtual, ([0-9.]+) s wall after power-on")
REGISTER_LIMIT = 180.0

# The location update in the air capture: (display filter, name); the first
# match of each after the one before.
LU_STEPS = [
    ("gsmtap.uplink == 1 && gsmtap.chan_type == 3", "RACH (access burst)"),
    ("gsm_a.dtap.msg_rr_type == 0x3f", "IMMEDIATE ASSIGNMENT"),
    ("gsmtap.uplink == 1 && gsm_a.dtap.msg_mm_type == 0x08", "LOCATION UPDATING REQUEST (SABM)"),
    ("gsm_a.dtap.msg_mm_type == 0x12", "AUTHENTICATION REQUEST"),
    ("gsmtap.uplink == 1 && gsm_a.dtap.msg_mm_type == 0x14", "AUTHENTICATION RESPONSE"),
    ("gsm_a.dtap.msg_mm_type == 0x02", "LOCATION UPDATING ACCEPT"),
    ("gsmtap.uplink == 1 && gsm_a.dtap.msg_mm_type == 0x1b", "TMSI REALLOCATION COMPLETE"),
    ("gsm_a.dtap.msg_rr_type == 0x0d", "CHANNEL RELEASE"),
]


def cpu_seconds(pid):
    """User and system time of a process, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def lu_times(pcap):
    """[(name, virtual seconds after power-on)] of the update's messages."""
    rows = subprocess.run(["tshark", "-n", "-r", pcap, "-T", "fields", "-E", "separator=\t", "-e", "frame.number",
                           "-e", "frame.time_epoch", "-Y", " || ".join("(%s)" % f for f, _ in LU_STEPS)],
                          capture_output=True, text=True, timeout=300).stdout.splitlines()
    frames = {}
    for line in rows:
        n, t = line.split("\t")
        frames[int(n)] = float(t)
    out, after = [], 0
    for display, name in LU_STEPS:
        hits = subprocess.run(["tshark", "-n", "-r", pcap, "-Y", "(%s) && frame.number > %d" % (display, after),
                               "-T", "fields", "-e", "frame.number"],
                              capture_output=True, text=True, timeout=300).stdout.split()
        if not hits:
            out.append((name, None))
            continue
        after = int(hits[0])
        out.append((name, frames.get(after)))
    return out


def inside(a):
    """In the network's namespace: the handset run and measured."""
    os.makedirs(a.dir, exist_ok=True)
    image, air = os.path.join(a.dir, "flash.img"), os.path.join(a.dir, "air.pcap")
    for f in (image, air):
        if os.path.exists(f):
            os.remove(f)
    group = "%s:%s" % (os.environ["NETLAB_DL_GROUP"], os.environ["NETLAB_GSMTAP_PORT"])
    cmd = [a.handset, "--uart0", "none", "--screen", "none", "--image", image, "--virtual-um", group,
           "--gsmtap-pcap", air]
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(line) for line in p.stdout], daemon=True).start()
    registered, log = None, []
    end = time.monotonic() + REGISTER_LIMIT
    while registered is None and time.monotonic() < end and p.poll() is None:
        try:
            line = lines.get(timeout=0.5)
        except queue.Empty:
            continue
        log.append(line)
        m = REGISTERED.search(line)
        if m:
            registered = (float(m.group(1)), float(m.group(2)))
    if registered is None:
        p.send_signal(signal.SIGINT)
        p.wait(30)
        print("not registered within %.0f s; the runner said:\n%s" % (REGISTER_LIMIT, "".join(log)))
        return 1
    cpu0, wall0 = cpu_seconds(p.pid), time.monotonic()
    time.sleep(a.minutes * 60)
    alive = p.poll() is None
    cpu1, wall1 = (cpu_seconds(p.pid), time.monotonic()) if alive else (None, None)
    p.send_signal(signal.SIGINT)
    p.wait(30)
    if not alive:
        print("the handset ended while camped (exit %s)" % p.returncode)
        return 1

    print("power-on to APPI_NET_REGISTRATION_IND (normal service): %.3f s virtual, %.3f s wall"
          % registered)
    print("processor time of the handset up to then: %.2f s" % cpu0)
    print("location update (virtual time after power-on, step from the one before):")
    last = first = None
    for name, t in lu_times(air):
        if t is None:
            print("  %-34s not in the capture" % name)
            continue
        step = "" if last is None else "+%7.3f s" % (t - last)
        print("  %-34s %8.3f s  %s" % (name, t, step))
        first = t if first is None else first
        last = t
    if first is not None and last is not None:
        print("  access burst to channel release: %.3f s" % (last - first))
    used, span = cpu1 - cpu0, wall1 - wall0
    print("camped idle: %.2f s of processor time in %.1f min of wall time (%.3f %% of one core); "
          "scaled to one hour: %.1f s" % (used, span / 60, 100 * used / span, used * 3600 / span))
    return 0


def outside(a):
    """A network of the tool's own around the measurement."""
    net = os.path.join(a.dir, "net")
    start = [sys.executable, NETLAB, "start", "--dir", net, "--mode", "cs"]
    shim = a.shim or os.path.join(ROOT, "build", "release", "tools", "netlab", "sctpshim", "libnetlab_sctpshim.so")
    if a.shim or os.path.exists(shim):
        start += ["--shim", shim]
    r = subprocess.run(start)
    if r.returncode != 0:
        return r.returncode
    try:
        return subprocess.run([sys.executable, NETLAB, "run", "--dir", net, "--name", "figures", "--",
                               sys.executable, os.path.abspath(__file__), "--inside", "--handset", a.handset,
                               "--minutes", str(a.minutes), "--dir", a.dir]).returncode
    finally:
        subprocess.run([sys.executable, NETLAB, "stop", "--dir", net])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--handset", default=os.path.join(ROOT, "build", "release", "app", "handset", "handset"),
                    help="the runner's binary (default: the release build's)")
    ap.add_argument("--minutes", type=float, default=10.0, help="camped idle for this long (default 10)")
    ap.add_argument("--dir", default=os.path.join(ROOT, "build", "figures"),
                    help="network, flash image and air capture (default build/figures)")
    ap.add_argument("--shim", default=None, help="the SCTP-over-TCP preload library (default: the release build's, else netlab.py's)")
    ap.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    a = ap.parse_args()
    a.handset, a.dir = os.path.abspath(a.handset), os.path.abspath(a.dir)
    if not os.access(a.handset, os.X_OK):
        print("no handset binary at %s (build the release preset)" % a.handset)
        return 1
    if a.minutes <= 0:
        print("--minutes must be positive")
        return 2
    if not shutil.which("tshark"):
        print("tshark not installed: the capture cannot be read")
        return SKIP
    return inside(a) if a.inside else outside(a)


if __name__ == "__main__":
    sys.exit(main())
