#!/usr/bin/env python3
"""GPRS figures of the whole handset on the test network (as root, after a
release build): starts a GPRS network of its own for every run (tools/netlab;
the PDCH timeslots per multislot class as CLASS_PDCH says, the PCU's coding
scheme fixed by `cs N` and `cs max N`), runs handset_lab_gprs_test's
GprsFigures in it, stops it, and prints

  - power-on to ATTACH ACCEPT and to the PDP context active, virtual and wall;
  - ping round-trip times to the GGSN's address (min/mean/max over 100);
  - downlink UDP throughput over --seconds for CS-1 to CS-4 with 1 to 4
    downlink timeslots (multislot classes 1, 2, 4, 8), uplink for CS-1 to
    CS-4 on one timeslot, each beside the RLC payload rate and the ratio.

    tools/figures/gprs.py [--test BIN] [--seconds 60] [--dir DIR] [--shim LIB]
                          [--schemes 1,2,3,4] [--classes 1,2,4,8] [--runs 3]
                          [--offer 0.95] [--jobs 1]

UDP is offered at --offer times the rate. Above 1 the PCU's queue fills and
it discards single LLC frames at their lifetime, each of which loses the
whole datagram of 1,428 octets (three LLC frames) while the rest of it still
takes the air: the IP goodput then falls under the RLC rate.

Each measurement runs --runs times; the table gives the median of the runs
that gave a figure and how many did (a run with none is named with its
last line; its whole output is kept in its network's folder under DIR, as
failed.log beside the network's logs). --jobs 2 runs two networks at once.

Nothing here is a test: the figures are for reading. Exit code 77 when the
machine cannot run the network (the reason is printed).
"""
import argparse
import concurrent.futures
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
# The cell's PDCH timeslots for each class's downlink figure. osmo-pcu reserves an MS's timeslots when it
# allocates the one-phase uplink TBF from CCCH, before it knows the multislot class (it learns it from the
# SGSN's downlink data), and keeps that reservation: its Packet Downlink Assignments on PACCH then name up
# to all four PDCHs, more than classes 1 and 2 receive on, and the handset rightly ignores them. A cell of
# as many PDCHs as the class receives on (class 1) or where the reservation mostly fits (2, 4) gives a
# figure; 7 is the network's own PDCH.
CLASS_PDCH = {1: (7,), 2: (6, 7), 4: (4, 5, 6, 7), 8: (4, 5, 6, 7)}
FIGURE = re.compile(r"^\[ figures \] (.*)$", re.M)


def netlab(*args, check=True):
    p = subprocess.run([sys.executable, NETLAB, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if check and p.returncode not in (0, SKIP):
        raise RuntimeError("netlab.py %s: %s" % (args[0], p.stdout[-2000:]))
    return p


def measure(a, kind, label, klass, timeslots, cs):
    """The figure lines of one GprsFigures run on a network of its own (None: the machine cannot run it).

    A network is not reused: a handset switched off with a downlink TBF still in assignment leaves it
    with the PCU, which hands it to the next MS object of the same IMSI, and that handset's downlink
    then waits behind it."""
    d = os.path.join(a.dir, re.sub(r"[^a-z0-9]+", "-", label.lower()).strip("-"))
    start = [sys.executable, NETLAB, "start", "--dir", d, "--mode", "gprs"]
    if os.path.exists(a.shim):
        start += ["--shim", a.shim]
    pdch = ["bsc:network/bts 0/trx 0/timeslot %d:phys_chan_config PDCH" % t for t in CLASS_PDCH.get(klass, (4, 5, 6, 7))
            if t != 7]
    for s in pdch + ["pcu:pcu:cs %d" % cs, "pcu:pcu:cs max %d" % cs]:
        start += ["--set", s]
    r = subprocess.run(start, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if r.returncode == SKIP:
        print(r.stdout.strip().splitlines()[-1:], flush=True)
        return None
    if r.returncode != 0:
        return ["network did not start: %s" % r.stdout.strip().splitlines()[-1:]]
    try:
        env = dict(os.environ, FW_GPRS_FIGURES=kind, FW_GPRS_MULTISLOT=str(klass), FW_GPRS_TIMESLOTS=str(timeslots),
                   FW_GPRS_SECONDS=str(a.seconds), FW_GPRS_OFFER=str(a.offer))
        p = subprocess.run([sys.executable, NETLAB, "run", "--dir", d, "--", a.test,
                            "--gtest_filter=HandsetLabGprs.GprsFigures"], env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=1800)
        lines = FIGURE.findall(p.stdout)
        if p.returncode != 0:
            # The whole output stays for reading why, beside the network's logs.
            log = os.path.join(d, "failed.log")
            with open(log, "w") as f:
                f.write(p.stdout)
            lines.append("run failed (%d): %s (%s)" % (p.returncode, p.stdout.strip().splitlines()[-1:], log))
        print("%s: %s" % (label, lines[-1] if lines else "no figure"), flush=True)
        return lines
    finally:
        netlab("stop", "--dir", d, check=False)


def rate_of(lines, what):
    for line in lines:
        m = re.match(what + r".*: ([0-9.]+) kbit/s of IP", line)
        if m:
            return float(m.group(1))
    return None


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
    p.add_argument("--offer", type=float, default=0.95)
    p.add_argument("--jobs", type=int, default=1, help="networks at once (2 at most on a shared machine)")
    a = p.parse_args()
    schemes = [int(x) for x in a.schemes.split(",")]
    classes = [int(x) for x in a.classes.split(",")]
    if not os.access(a.test, os.X_OK) or any(c not in RATE for c in schemes) or \
            any(c not in CLASS_TS for c in classes) or a.runs < 1 or not 1 <= a.jobs <= 2:
        p.error("no test binary %s, or schemes not 1 to 4, or classes not of 1, 2, 4, 8, or no runs, or --jobs not 1 or 2" % a.test)
    jobs = []
    for i in range(a.runs):
        jobs.append(("ping", "ping, run %d" % (i + 1), 0, 1, 2))
    for cs in schemes:
        for klass in classes:
            for i in range(a.runs):
                jobs.append(("down", "CS-%d, class %d, run %d" % (cs, klass, i + 1), klass, CLASS_TS[klass], cs))
        for i in range(a.runs):
            jobs.append(("up", "CS-%d uplink, run %d" % (cs, i + 1), 1, 1, cs))
    os.makedirs(a.dir, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        done = list(pool.map(lambda j: (j, measure(a, j[0], j[1], j[2], j[3], j[4])), jobs))
    if any(lines is None for _, lines in done):
        return SKIP
    down, up = {}, {}
    for (kind, label, klass, ts, cs), lines in done:
        if kind == "ping":
            continue
        rate = rate_of(lines, "downlink" if kind == "down" else "uplink")
        got = (down if kind == "down" else up).setdefault((cs, ts), [])
        if rate is not None:
            got.append(rate)
    print("\n%-6s %-4s %-5s %10s %6s %10s %12s %6s" % ("way", "CS", "TS", "median", "runs", "payload",
                                                        "with headers", "ratio"))
    rows = [("down", cs, CLASS_TS[k], down.get((cs, CLASS_TS[k]), [])) for cs in schemes for k in classes]
    rows += [("up", cs, 1, up.get((cs, 1), [])) for cs in schemes]
    for way, cs, ts, got in rows:
        pay, hdr = RATE[cs][0] * ts, RATE[cs][1] * ts
        med = statistics.median(got) if got else None
        print("%-6s %-4s %-5d %10s %6s %10.1f %12.1f %6s" % (
            way, "CS-%d" % cs, ts, "-" if med is None else "%.2f" % med, "%d/%d" % (len(got), a.runs), pay, hdr,
            "-" if med is None else "%.2f" % (med / pay)))
    return 0

if __name__ == "__main__":
    sys.exit(main())
