#!/usr/bin/env python3
"""GPRS figures of the whole handset on the test network (as root, after a
release build): starts a GPRS network of its own with timeslots 4 to 7 as
PDCH (tools/netlab), runs handset_lab_gprs_test's GprsFigures once per
measurement inside it and prints

  - power-on to ATTACH ACCEPT and to the PDP context active, virtual and wall;
  - ping round-trip times to the GGSN's address (min/mean/max over 100);
  - downlink UDP throughput over --seconds for CS-1 to CS-4 with 1 to 4
    downlink timeslots (multislot classes 1, 2, 4, 8), uplink for CS-1 to
    CS-4 on one timeslot, each beside the RLC payload rate and the ratio.

    tools/figures/gprs.py [--test BIN] [--seconds 60] [--dir DIR] [--shim LIB]
                          [--schemes 1,2,3,4] [--classes 1,2,4,8] [--runs 3]
                          [--offer 1.25]

UDP is offered at --offer times the rate. Above 1 the PCU's queue fills and
it discards single LLC frames at their lifetime, each of which loses the
whole datagram of 1,428 octets (three LLC frames) while the rest of it still
takes the air: the IP goodput then falls under the RLC rate.

Each measurement runs --runs times; the table gives the median of the runs
that gave a figure and how many did (a run with none is named with its
last line; its whole output is kept in DIR/failed).

The PCU's coding scheme is set through its VTY (`cs N`, `cs max N`) between
runs. Nothing here is a test: the figures are for reading. Exit code 77
when the machine cannot run the network (the reason is printed).
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
NETLAB = os.path.join(ROOT, "tools", "netlab", "netlab.py")
SKIP = 77
# RLC payload rate and the rate with RLC/MAC headers, kbit/s per timeslot
RATE = {1: (8.0, 9.05), 2: (12.0, 13.4), 3: (14.4, 15.6), 4: (20.0, 21.4)}
# multislot class -> downlink timeslots
CLASS_TS = {1: 1, 2: 2, 4: 3, 8: 4}
PDCH_SETS = ["bsc:network/bts 0/trx 0/timeslot %d:phys_chan_config PDCH" % t for t in (4, 5, 6)]
FIGURE = re.compile(r"^\[ figures \] (.*)$", re.M)


def netlab(*args, check=True):
    p = subprocess.run([sys.executable, NETLAB, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if check and p.returncode not in (0, SKIP):
        raise RuntimeError("netlab.py %s: %s" % (args[0], p.stdout[-2000:]))
    return p


def run(a, kind, klass=0, timeslots=1):
    """The figure lines of one GprsFigures run."""
    env = dict(os.environ, FW_GPRS_FIGURES=kind, FW_GPRS_MULTISLOT=str(klass), FW_GPRS_TIMESLOTS=str(timeslots),
               FW_GPRS_SECONDS=str(a.seconds), FW_GPRS_OFFER=str(a.offer))
    p = subprocess.run([sys.executable, NETLAB, "run", "--dir", a.dir, "--", a.test,
                        "--gtest_filter=HandsetLabGprs.GprsFigures"], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, timeout=1800)
    lines = FIGURE.findall(p.stdout)
    if p.returncode != 0:
        # The whole output stays for reading why.
        logs = os.path.join(a.dir, "failed")
        os.makedirs(logs, exist_ok=True)
        log = os.path.join(logs, "%s-class%d-ts%d-%d.log" % (kind, klass, timeslots, len(os.listdir(logs)) + 1))
        with open(log, "w") as f:
            f.write(p.stdout)
        lines.append("run failed (%d): %s (%s)" % (p.returncode, p.stdout.strip().splitlines()[-1:], log))
    return lines


def set_scheme(a, cs):
    netlab("vty", "--dir", a.dir, "pcu", "configure terminal", "pcu", "cs %d" % cs, "cs max %d" % cs, "end")
    cfg = netlab("vty", "--dir", a.dir, "pcu", "show running-config").stdout
    if not re.search(r"\n cs %d\s*\n" % cs, cfg):
        raise RuntimeError("the PCU did not take cs %d" % cs)


def rate_of(lines, what):
    for line in lines:
        m = re.match(what + r".*: ([0-9.]+) kbit/s of IP", line)
        if m:
            return float(m.group(1))
    return None


def median_rate(a, kind, what, label, klass=0, timeslots=1):
    """The median rate of --runs runs and the number of runs that gave one."""
    got = []
    for i in range(a.runs):
        lines = run(a, kind, klass, timeslots)
        rate = rate_of(lines, what)
        print("%s, run %d:" % (label, i + 1), lines[-1] if lines else "no figure", flush=True)
        if rate is not None:
            got.append(rate)
    return (statistics.median(got) if got else None), len(got)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--test", default=os.path.join(ROOT, "build", "release", "app", "handset", "test",
                                                   "handset_lab_gprs_test"))
    p.add_argument("--seconds", type=int, default=60)
    p.add_argument("--dir", default=os.path.join(ROOT, "build", "release", "netlab", "figures_gprs"))
    p.add_argument("--shim", default=os.path.join(ROOT, "build", "release", "tools", "netlab", "sctpshim",
                                                   "libnetlab_sctpshim.so"))
    p.add_argument("--schemes", default="1,2,3,4")
    p.add_argument("--classes", default="1,2,4,8")
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--offer", type=float, default=1.25)
    a = p.parse_args()
    schemes = [int(x) for x in a.schemes.split(",")]
    classes = [int(x) for x in a.classes.split(",")]
    if not os.access(a.test, os.X_OK) or any(c not in RATE for c in schemes) or \
            any(c not in CLASS_TS for c in classes) or a.runs < 1:
        p.error("no test binary %s, or schemes not 1 to 4, or classes not of 1, 2, 4, 8, or no runs" % a.test)
    start = [sys.executable, NETLAB, "start", "--dir", a.dir, "--mode", "gprs"]
    if os.path.exists(a.shim):
        start += ["--shim", a.shim]
    for s in PDCH_SETS:
        start += ["--set", s]
    r = subprocess.run(start)
    if r.returncode == SKIP:
        return SKIP
    if r.returncode != 0:
        return 1
    try:
        for i in range(a.runs):
            for line in run(a, "ping"):
                print("run %d: %s" % (i + 1, line), flush=True)
        down, up = {}, {}
        for cs in schemes:
            set_scheme(a, cs)
            for klass in classes:
                ts = CLASS_TS[klass]
                down[cs, ts] = median_rate(a, "down", "downlink", "CS-%d, class %d" % (cs, klass), klass, ts)
            up[cs] = median_rate(a, "up", "uplink", "CS-%d uplink" % cs, 1, 1)
        print("\n%-6s %-4s %-5s %10s %6s %10s %12s %6s" % ("way", "CS", "TS", "median", "runs", "payload",
                                                            "with headers", "ratio"))
        rows = [("down", cs, ts, down[cs, ts]) for cs in schemes for ts in (CLASS_TS[k] for k in classes)]
        rows += [("up", cs, 1, up[cs]) for cs in schemes]
        for way, cs, ts, (got, n) in rows:
            pay, hdr = RATE[cs][0] * ts, RATE[cs][1] * ts
            print("%-6s %-4s %-5d %10s %6s %10.1f %12.1f %6s" % (
                way, "CS-%d" % cs, ts, "-" if got is None else "%.2f" % got, "%d/%d" % (n, a.runs), pay, hdr,
                "-" if got is None else "%.2f" % (got / pay)))
    finally:
        netlab("stop", "--dir", a.dir, "--tidy", check=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
