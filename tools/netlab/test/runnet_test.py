#!/usr/bin/env python3
"""The runner on the test network as run.sh starts it (runnet.py): the handset registers on a
network of the run's own, the MSC lists the subscriber, an element that dies is reported with its
log while the handset goes on, Ctrl-C stops handset and network by their process ids, and the
capture holds the LOCATION UPDATING ACCEPT with nothing malformed. Before that: the switches
run.sh refuses, joining where no network runs, and a machine without the network's programs. Needs root; exit 77 (skipped) where the network cannot run.

    runnet_test.py HANDSET SHIM DIR
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.dirname(HERE)
REPO = os.path.dirname(os.path.dirname(TOOLS))
sys.path.insert(0, TOOLS)
import netlab  # noqa: E402

SKIP = 77
REGISTERED = re.compile(r"registration state 2, MCC 001 MNC 01 LAC 1 cell 6969, ([0-9.]+) s virtual")


class Runner:
    """runnet.py in a process group of its own, its output collected line by line."""

    def __init__(self, argv):
        self.p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                  start_new_session=True)
        self.lines = []
        self.t = threading.Thread(target=self._read, daemon=True)
        self.t.start()

    def _read(self):
        for line in self.p.stdout:
            sys.stdout.write("  > " + line)
            sys.stdout.flush()
            self.lines.append(line.rstrip("\n"))

    def wait_for(self, pattern, limit):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            for line in self.lines:
                m = re.search(pattern, line)
                if m:
                    return m
            if self.p.poll() is not None and not self.t.is_alive():
                return None
            time.sleep(0.2)
        return None


def fail(msg):
    print("FAIL: " + msg, flush=True)
    return 1


def refusals():
    """run.sh refuses these before it installs or builds anything."""
    cases = [["--network", "umts"], ["--network", "cs", "--fast"], ["--network=gprs", "--cells", "x.cells"],
             ["--network-dir", "build/net", "--virtual-um", "239.193.23.1:4729"], ["--network"]]
    for args in cases:
        r = subprocess.run([os.path.join(REPO, "run.sh"), *args], capture_output=True, text=True, timeout=30)
        if r.returncode != 2 or len(r.stderr.strip().splitlines()) != 1:
            return fail("run.sh %s: exit %d, %r" % (" ".join(args), r.returncode, r.stderr))
    return 0


def main(handset, shim, d):
    if refusals():
        return 1
    r = subprocess.run([sys.executable, os.path.join(TOOLS, "runnet.py"), "--handset", handset, "--join",
                        d + "-none"], capture_output=True, text=True, timeout=30)
    if r.returncode != 1 or "no network running" not in r.stdout:
        return fail("joining no network: exit %d, %r" % (r.returncode, r.stdout))

    # Without the network's programs: one line says why, exit code 1.
    r = subprocess.run([sys.executable, os.path.join(TOOLS, "runnet.py"), "--handset", handset, "--shim", shim,
                        "--mode", "cs", "--dir", d + "-bare"], capture_output=True, text=True, timeout=60,
                       env={**os.environ, "PATH": "/nonexistent"})
    shutil.rmtree(d + "-bare", ignore_errors=True)
    if r.returncode != 1 or not re.fullmatch(r"network: cannot run the test network here: missing .*osmo-msc.*\n",
                                             r.stdout):
        return fail("without the programs: exit %d, %r" % (r.returncode, r.stdout))

    shutil.rmtree(d, ignore_errors=True)
    run = Runner([sys.executable, os.path.join(TOOLS, "runnet.py"), "--handset", handset, "--shim", shim,
                  "--mode", "cs", "--dir", d, "--", "--screen", "none", "--uart0", "none"])
    try:
        m = run.wait_for(r"cannot run the test network here|" + REGISTERED.pattern, 120)
        if m and m.group(0).startswith("cannot"):
            run.p.wait(30)
            print("SKIPPED: " + run.lines[-1], flush=True)
            return SKIP
        if not m:
            return fail("no registration on the network")
        if float(m.group(1)) > 30:
            return fail("registered only at %s s" % m.group(1))
        vty = subprocess.run([sys.executable, os.path.join(TOOLS, "netlab.py"), "vty", "--dir", d, "msc",
                              "show subscriber imsi 001010000000001"], capture_output=True, text=True, timeout=30)
        if "001010000000001" not in vty.stdout or "LAC / cell ID: 1 /" not in vty.stdout:
            return fail("the MSC does not list the subscriber in LAC 1:\n" + vty.stdout + vty.stderr)
        # The MSC ends under the running handset: reported with its log.
        msc = [g for g in netlab.recorded_groups(d) if g[1] == "msc"]
        os.killpg(msc[0][2], signal.SIGTERM)
        if not run.wait_for(r"^network: msc stopped while the handset runs", 15):
            return fail("the MSC's end not reported")
        time.sleep(2)
        if run.p.poll() is not None:
            return fail("the handset ended with the MSC")
        os.killpg(run.p.pid, signal.SIGINT)  # Ctrl-C
        rc = run.p.wait(60)
        run.t.join(5)
        if rc != 0:
            return fail("exit %d after Ctrl-C" % rc)
        if not any(l.startswith("handset stopped at") for l in run.lines):
            return fail("the handset did not stop by itself")
        if not any(l.startswith("network: stopped") for l in run.lines):
            return fail("the network not stopped")
        ns = netlab.read_env(d).get("NETLAB_NS") or ""
        if netlab.recorded_groups(d) or os.path.exists(os.path.join(d, "netns")) or netlab.netns_exists(ns):
            return fail("left-overs after the stop")
        pcap = os.path.join(d, "air.pcap")
        tshark = subprocess.run(["tshark", "-r", pcap, "-Y", "gsm_a.dtap.msg_mm_type == 0x02"],
                                capture_output=True, text=True, timeout=60)
        if "Location Updating Accept" not in tshark.stdout:
            return fail("no LOCATION UPDATING ACCEPT in the capture")
        bad = subprocess.run(["tshark", "-r", pcap, "-Y", "_ws.malformed"], capture_output=True, text=True,
                             timeout=60)
        if bad.stdout.strip():
            return fail("malformed records:\n" + bad.stdout)
        print("registered at %s s virtual" % m.group(1), flush=True)
        return 0
    finally:
        if run.p.poll() is None:
            os.killpg(run.p.pid, signal.SIGINT)
            try:
                run.p.wait(60)
            except subprocess.TimeoutExpired:
                os.killpg(run.p.pid, signal.SIGKILL)
                run.p.wait()
        netlab.stop_all(d)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
