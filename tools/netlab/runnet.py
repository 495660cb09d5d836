#!/usr/bin/env python3
"""The handset on the test network in real time, for run.sh.

    runnet.py --handset BIN --shim LIB --mode cs|gprs --dir DIR [-- HANDSET-ARGS]
        starts a network of its own in DIR (left-overs of an earlier run there
        are cleared by their recorded process ids), runs the handset on its
        virtual Um (with the cell's PDCH timeslots), reports an element that dies with its log tail, and stops
        the network by its process ids when the handset stops.
    runnet.py --handset BIN --join DIR [-- HANDSET-ARGS]
        runs a further handset on the network that another run started in DIR.

Exit code: the handset's; 1 when the network cannot run here (one line says why).
"""
import argparse
import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import netlab  # noqa: E402

LIFETIME = 7 * 24 * 3600  # the elements' own time limit: the run's handset ends them first
WATCH = 0.5               # seconds between looks at the elements
HANDSET_INDEX = 90        # the handset's record sorts after the elements'


def say(msg):
    print("network: " + msg, flush=True)


def sim_name(args):
    """The card the handset runs, for its image's name."""
    for i, a in enumerate(args):
        if a == "--sim" and i + 1 < len(args):
            return os.path.basename(args[i + 1]) or "card"
        if a.startswith("--sim="):
            return os.path.basename(a[6:]) or "card"
    return "card-1001"


def has_switch(args, name):
    return any(a == name or a.startswith(name + "=") for a in args)


def describe(d, env):
    vty = ", ".join("%s %s" % (k[len("NETLAB_VTY_"):].lower(), v) for k, v in env.items()
                    if k.startswith("NETLAB_VTY_"))
    say("%s network in namespace %s" % (env.get("NETLAB_MODE", "?"), env.get("NETLAB_NS", "?")))
    say("logs in %s/log, air capture %s/air.pcap" % (d, d))
    say("VTY ports (127.0.0.1 in the namespace): " + vty)
    say("e.g. %s/netlab.py vty --dir %s msc 'show subscriber imsi 001010000000001'" % (HERE, d))


class Watch:
    """Reports each recorded element whose process group ends while the handset runs."""

    def __init__(self, d):
        self.d = d
        self.gone = set()

    def look(self):
        for _, name, pid, start in netlab.recorded_groups(self.d):
            if name in self.gone or name.startswith("handset"):
                continue
            if not netlab.group_is_ours(pid, start):
                self.gone.add(name)
                say("%s stopped while the handset runs; the handset goes on without it. Its log ends:\n%s"
                    % (name, netlab.log_tail(self.d, name, 15)))


def run_handset(d, env, binary, args, record):
    """Runs the handset in the namespace until it ends; Ctrl-C and TERM reach it as SIGINT."""
    cmd = ["ip", "netns", "exec", env["NETLAB_NS"], binary, "--virtual-um",
           "%s:%s" % (env["NETLAB_DL_GROUP"], env["NETLAB_GSMTAP_PORT"])]
    # The cell's PDCH timeslots: the handset's uplink blocks there are PDTCH/PACCH.
    if env.get("NETLAB_PDCH_TS") and not has_switch(args, "--pdch"):
        cmd += ["--pdch", env["NETLAB_PDCH_TS"]]
    if not has_switch(args, "--image"):
        cmd += ["--image", os.path.join(d, "handset-%s.img" % sim_name(args))]
    cmd += args
    p = subprocess.Popen(cmd, start_new_session=True)
    if record:
        netlab.record_group(d, HANDSET_INDEX, "handset", p.pid)

    def forward(_sig, _frame):
        try:
            os.killpg(p.pid, signal.SIGINT)
        except ProcessLookupError:
            pass
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, forward)
    watch = Watch(d) if record else None
    while p.poll() is None:
        if watch:
            watch.look()
        try:
            p.wait(WATCH)
        except subprocess.TimeoutExpired:
            pass
    return p.returncode


def start(a, args):
    d = os.path.abspath(a.dir)
    os.makedirs(d, exist_ok=True)
    # A network whose handset still runs is another run's, not a left-over.
    for _, name, pid, st in netlab.recorded_groups(d):
        if name == "handset" and netlab.group_is_ours(pid, st):
            say("another run uses %s (its handset is process %d): join it with --network-dir %s" % (d, pid, a.dir))
            return 1
    # Ctrl-C while the network starts: netlab stops what it started.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    cmd = [sys.executable, os.path.join(HERE, "netlab.py"), "start", "--dir", d, "--mode", a.mode,
           "--lifetime", str(LIFETIME)]
    if a.shim:
        cmd += ["--shim", a.shim]
    t0 = time.monotonic()
    try:
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    except KeyboardInterrupt:
        netlab.stop_all(d)
        say("interrupted while starting")
        return 1
    if r.returncode == netlab.SKIP:
        reason = (netlab.read(os.path.join(d, "skip")) or "unknown reason").strip()
        netlab.stop_all(d)
        say("cannot run the test network here: " + reason)
        return 1
    if r.returncode != 0:
        sys.stdout.write(r.stdout)
        netlab.stop_all(d)
        say("the test network did not start; its logs are in %s/log" % d)
        return 1
    for line in r.stdout.splitlines():
        if "left-over" in line:
            print(line, flush=True)
    env = netlab.read_env(d)
    say("%s network ready in %.1f s" % (a.mode, time.monotonic() - t0))
    describe(d, env)
    rc = 1
    try:
        rc = run_handset(d, env, a.handset, args, record=True)
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        problems = netlab.stop_all(d)
        if problems:
            say("stop: " + "; ".join(problems))
            rc = rc or 1
        else:
            say("stopped; logs and air capture kept in " + d)
    return rc


def join(a, args):
    d = os.path.abspath(a.join)
    env = netlab.read_env(d)
    if not netlab.netns_exists(env.get("NETLAB_NS")):
        say("no network running in %s (start one with ./run.sh --network cs --network-dir %s)" % (d, a.join))
        return 1
    say("joining the %s network in %s" % (env.get("NETLAB_MODE", "?"), d))
    return run_handset(d, env, a.handset, args, record=False)


def main(argv):
    if "--" in argv:
        i = argv.index("--")
        argv, args = argv[:i], argv[i + 1:]
    else:
        args = []
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--handset", required=True)
    ap.add_argument("--shim")
    ap.add_argument("--mode", choices=("cs", "gprs"))
    ap.add_argument("--dir")
    ap.add_argument("--join")
    a = ap.parse_args(argv)
    if os.geteuid() != 0:
        say("cannot run the test network here: network namespaces need root")
        return 1
    if a.join:
        return join(a, args)
    if not a.mode or not a.dir:
        ap.error("--mode and --dir, or --join")
    return start(a, args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
