#!/usr/bin/env python3
"""Test GSM network on loopback: a CS or GPRS network in a namespace of its own.

    netlab.py start  --dir DIR [--mode cs|gprs] [--shim LIB] [--lifetime S] [--set ELEMENT:NODE:LINE ...]
    netlab.py stop   --dir DIR [--tidy]
    netlab.py kill   --dir DIR ELEMENT                    stops one element (an outage)
    netlab.py run    --dir DIR [--name NAME] [--fresh] -- CMD ...
                                                          CMD in the namespace, NETLAB_* set;
                                                          --fresh: the network started again first
    netlab.py vty    --dir DIR ELEMENT CMD ...            VTY commands on an element
    netlab.py status --dir DIR

DIR holds everything of one network: the namespace name (netns), one pid file per
process group (pid/), the rendered configurations (cfg/), logs (log/), the capture
of the loopback (air.pcap), the environment for tests (netlab.env), and, when the
machine cannot run the network, the reason (skip). Exit code 77 means skipped.
"""
import argparse
import ctypes
import glob
import json
import os
import re
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import time

import gsmtap

HERE = os.path.dirname(os.path.abspath(__file__))
DEV_SHIM = os.path.join(HERE, "..", "..", "build", "dev", "tools", "netlab", "sctpshim", "libnetlab_sctpshim.so")
SKIP = 77
LOCAL = "127.0.0.1"
TUN = "/dev/net/tun"

START_LIMIT = 15.0       # an element's VTY accepts within this
READY_LIMIT = 60.0       # A link, OML/RSL and the first SI3 within this, from the start
TOTAL_LIMIT = 90.0       # the whole start within this, whatever each step allows
TERM_LIMIT = 5.0         # process groups end within this after SIGTERM
KILL_LIMIT = 3.0
CAPTURE_LIMIT = 10.0
POLL = 0.1
DEFAULT_LIFETIME = 3600  # elements end by themselves after this many seconds


class Element:
    def __init__(self, name, program, package, vty, modes=("cs", "gprs"), sctp=False, extra=()):
        self.name, self.program, self.package, self.vty = name, program, package, vty
        self.modes, self.sctp, self.extra = modes, sctp, tuple(extra)


# in start order
ELEMENTS = [
    Element("stp", "osmo-stp", "osmo-stp", 4239, sctp=True),
    Element("hlr", "osmo-hlr", "osmo-hlr", 4258, extra=("-l", "hlr.db")),
    Element("mgw", "osmo-mgw", "osmo-mgw", 4243),
    Element("msc", "osmo-msc", "osmo-msc", 4254, sctp=True),
    Element("ggsn", "osmo-ggsn", "osmo-ggsn", 4260, modes=("gprs",)),
    Element("sgsn", "osmo-sgsn", "osmo-sgsn", 4245, modes=("gprs",), sctp=True),
    Element("bsc", "osmo-bsc", "osmo-bsc", 4242, sctp=True),
    Element("bts", "osmo-bts-virtual", "osmo-bts", 4241),
    Element("pcu", "osmo-pcu", "osmo-pcu", 4240, modes=("gprs",)),
]
BY_NAME = {e.name: e for e in ELEMENTS}
STOP_FIRST = ("pcu", "bts")
# what a run writes into its directory besides its records
RUN_FILES = ("netlab.env", "skip", "failed", "air.pcap", "start.args", "subscribers", "pcu_bts", "hlr.db*", "sms.db*",
             "gsn_restart", "log", "cfg", "tests", "ggsn", "smpp.secret")

# lo's source address for the virtual air's multicast (a documentation address)
MCAST_SOURCE = "192.0.2.1"
TOOLS = [("ip", "iproute2"), ("timeout", "coreutils"), ("dumpcap", "tshark"), ("tshark", "tshark")]

BSC_VARIANT = {
    "cs": {"@BTS_TYPE@": "osmo-bts", "@TS7@": "TCH/F", "@GPRS@": "  gprs mode none"},
    "gprs": {"@BTS_TYPE@": "nanobts", "@TS7@": "PDCH", "@GPRS@": "\n".join([
        "  gprs mode gprs",
        "  gprs routing area 0",
        "  gprs network-control-order nc0",
        "  gprs cell bvci 2",
        "  gprs nsei 101",
        "  gprs nsvc 0 nsvci 101",
        "  gprs nsvc 0 local udp port 23001",
        "  gprs nsvc 0 remote ip 127.0.0.1",
        "  gprs nsvc 0 remote udp port 23000"])},
}


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def say(msg):
    print("netlab: " + msg, flush=True)


def path(d, *parts):
    return os.path.join(d, *parts)


def read(p, default=None):
    try:
        with open(p) as f:
            return f.read()
    except FileNotFoundError:
        return default


def write(p, text):
    os.makedirs(os.path.dirname(p), exist_ok=True)
    tmp = p + ".tmp"
    with open(tmp, "w") as f:
        f.write(text)
    os.replace(tmp, p)


def log_tail(d, name, lines=25):
    text = read(path(d, "log", name + ".log"), "")
    return "\n".join("  | " + l for l in text.splitlines()[-lines:]) or "  | (empty log)"


# ---- processes: a group per element, recorded as "pid starttime"

def proc_stat(pid):
    """(state, pgrp, starttime) of a process, or None."""
    s = read("/proc/%d/stat" % pid)
    if s is None:
        return None
    f = s[s.rindex(")") + 2:].split()
    return f[0], int(f[2]), int(f[19])


def group_members(pgid):
    """Live (not zombie) processes in process group pgid."""
    out = []
    for e in os.listdir("/proc"):
        if e.isdigit():
            try:
                st = proc_stat(int(e))
            except (OSError, ValueError, IndexError):
                continue
            if st and st[1] == pgid and st[0] != "Z":
                out.append(int(e))
    return out


def group_is_ours(pid, start):
    """The group led by pid is still the recorded one: its leader (maybe a zombie) has the
    recorded start time, or the leader is gone and its pid, still held as the group's id,
    cannot have been reused."""
    st = proc_stat(pid)
    if st is not None:
        return st[2] == start
    return bool(group_members(pid))


def record_group(d, index, name, pid):
    st = proc_stat(pid)
    write(path(d, "pid", "%02d-%s" % (index, name)), "%d %d\n" % (pid, st[2] if st else 0))


def recorded_groups(d):
    """[(file, name, pid, start)] in start order."""
    pdir = path(d, "pid")
    out = []
    for f in sorted(os.listdir(pdir)) if os.path.isdir(pdir) else []:
        try:
            pid, start = (int(x) for x in read(path(pdir, f), "").split()[:2])
        except ValueError:
            os.unlink(path(pdir, f))
            continue
        out.append((path(pdir, f), f.split("-", 1)[-1], pid, start))
    return out


def wait_groups_gone(pids, limit):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        reap()
        pids = [p for p in pids if group_members(p)]
        if not pids:
            return []
        time.sleep(POLL / 2)
    return pids


def reap():
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def stop_groups(d):
    """TERM to every recorded group, KILL to what is left after TERM_LIMIT: the BTS and PCU
    first (a BTS whose BSC is gone lingers), then the other elements, then the capture.
    Returns the names that would not end."""
    groups = [g for g in reversed(recorded_groups(d)) if group_is_ours(g[2], g[3])]
    stage = lambda g: 0 if g[1] in STOP_FIRST else 2 if g[1] == "capture" else 1
    stuck = []
    for batch in ([g for g in groups if stage(g) == s] for s in range(3)):
        for _, _, pid, _ in batch:
            try:
                os.killpg(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        left = wait_groups_gone([g[2] for g in batch], TERM_LIMIT)
        if left:
            say("killing what did not end within %.0f s of SIGTERM: %s"
                % (TERM_LIMIT, ", ".join(g[1] for g in batch if g[2] in left)))
        for pid in left:
            try:
                os.killpg(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        left = wait_groups_gone(left, KILL_LIMIT)
        stuck += [g[1] for g in batch if g[2] in left]
    for f, _, _, _ in recorded_groups(d):
        os.unlink(f)
    return stuck


# ---- namespace

def ip(*args, check=True):
    r = subprocess.run(["ip", *args], capture_output=True, text=True, timeout=10)
    if check and r.returncode:
        raise Failure("ip %s: %s" % (" ".join(args), (r.stderr or r.stdout).strip()))
    return r


def netns_exists(name):
    return bool(name) and os.path.exists("/run/netns/" + name)


def enter_netns(name):
    libc = ctypes.CDLL(None, use_errno=True)
    fd = os.open("/run/netns/" + name, os.O_RDONLY)
    try:
        if libc.setns(fd, 0x40000000) != 0:  # CLONE_NEWNET
            raise Failure("setns %s: %s" % (name, os.strerror(ctypes.get_errno())))
    finally:
        os.close(fd)


def kernel_has_sctp():
    try:
        socket.socket(socket.AF_INET, socket.SOCK_STREAM, socket.IPPROTO_SCTP).close()
        return True
    except OSError:
        return False


def clear_leftovers(d):
    """Ends what an earlier run in d left behind, by its records only."""
    stuck = stop_groups(d)
    if stuck:
        raise Failure("left-over process groups will not end: " + ", ".join(stuck))
    ns = (read(path(d, "netns")) or "").strip()
    if netns_exists(ns):
        ip("netns", "del", ns)
        say("cleared left-over namespace " + ns)
    if os.path.exists(path(d, "netns")):
        os.unlink(path(d, "netns"))
    remove_run_files(d)


def remove_run_files(d, keep=()):
    """Everything a run leaves in d but its records (netns, pid/) and keep."""
    for pattern in RUN_FILES:
        if pattern in keep:
            continue
        for f in glob.glob(path(d, pattern)):
            if os.path.isdir(f) and not os.path.islink(f):
                shutil.rmtree(f, ignore_errors=True)
            else:
                os.unlink(f)


# ---- VTY

class Vty:
    """Telnet VTY of an element on 127.0.0.1, in enable mode."""

    PROMPT = re.compile(r"[>#] $")

    def __init__(self, port, timeout=5.0):
        self.timeout = timeout
        self.sock = socket.create_connection((LOCAL, port), timeout=timeout)
        self._read()
        self.command("enable")

    def close(self):
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _read(self):
        buf, end = b"", time.monotonic() + self.timeout
        while True:
            if time.monotonic() > end:
                raise Failure("VTY: no prompt within %.0f s" % self.timeout)
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                raise Failure("VTY: connection closed")
            buf += chunk
            text = re.sub(rb"\xff[\xfb-\xfe].|\xff[^\xfb-\xfe]", b"", buf).decode(errors="replace")
            text = text.replace("\r", "")
            if self.PROMPT.search(text):
                return text

    def command(self, cmd):
        """Output of one command, without its echo and the prompt."""
        self.sock.sendall(cmd.encode() + b"\n")
        lines = self._read().split("\n")
        return "\n".join(lines[1:-1])


def vty_up(port):
    try:
        with socket.create_connection((LOCAL, port), timeout=1):
            return True
    except OSError:
        return False


# ---- start

def missing_programs(mode):
    out = []
    for e in ELEMENTS:
        if mode in e.modes and not shutil.which(e.program):
            out.append("%s (package %s)" % (e.program, e.package))
    for prog, pkg in TOOLS:
        if not shutil.which(prog):
            out.append("%s (package %s)" % (prog, pkg))
    return out


def parse_setting(text):
    """ELEMENT:NODE:LINE -> (element, node, line)."""
    f = text.split(":", 2)
    if len(f) != 3 or f[0] not in BY_NAME or not f[1].strip() or not f[2].strip() or "\n" in text:
        raise argparse.ArgumentTypeError("not ELEMENT:NODE:LINE with a known element: %r" % text)
    return f[0], f[1].strip(), f[2].strip()


def add_line(text, node, line):
    """The configuration with line in the node: a top-level node, or a path of
    nested nodes apart by "/" ("network/bts 0/trx 0/timeslot 0"). A line of
    the node with the same words but its last is replaced; otherwise the line
    comes first in the node."""
    lines = text.split("\n")
    start, end, depth = 0, len(lines), 0
    for name in node.split("/"):
        want = " " * depth + name.strip()
        if not name.strip() or name[:1].isspace() or want not in lines[start:end]:
            raise Failure("no node %r in the configuration" % node)
        i = lines.index(want, start, end)
        depth += 1
        start, end = i + 1, i + 1
        while end < len(lines) and lines[end].startswith(" " * depth):
            end += 1
    key = line.split()[:-1]
    for j in range(start, end):
        child = lines[j]
        if key and child.startswith(" " * depth) and not child[depth:depth + 1].isspace() \
                and child.split()[:-1] == key:
            return "\n".join(lines[:j] + [" " * depth + line] + lines[j + 1:])
    return "\n".join(lines[:start] + [" " * depth + line] + lines[start:])


def pdch_timeslots(bsc_cfg):
    """The timeslots of BTS 0's TRX 0 configured as PDCH, in order."""
    out, nodes = [], []
    for line in bsc_cfg.split("\n"):
        words = line.strip()
        if not words or words.startswith("!"):
            continue
        depth = len(line) - len(line.lstrip(" "))
        nodes = nodes[:depth] + [""] * (depth - len(nodes)) + [words]
        if nodes[:3] == ["network", "bts 0", "trx 0"] and len(nodes) == 5 and words == "phys_chan_config PDCH" \
                and re.fullmatch(r"timeslot [0-7]", nodes[3]):
            out.append(int(nodes[3].split()[1]))
    return out


def render_configs(d, mode, settings=()):
    os.makedirs(path(d, "cfg"), exist_ok=True)
    for e in ELEMENTS:
        if mode not in e.modes:
            continue
        text = read(path(HERE, "cfg", e.name + ".cfg"))
        if e.name == "bsc":
            for k, v in BSC_VARIANT[mode].items():
                text = text.replace(k, v)
        if e.name == "bts" and mode == "gprs":
            # the GGSN's apn0 must never carry the virtual air interface
            text = add_line(text, "phy 0", "virtual-um net-device lo")
        if e.name == "ggsn":
            os.makedirs(path(d, "ggsn"), exist_ok=True)  # its state directory
            text = text.replace("@DIR@", d)
        if e.name == "msc":
            # the SMPP password of the MMSC's account: drawn here, kept for
            # the tests in a file only the user reads
            secret = secrets.token_hex(4)
            fd = os.open(path(d, "smpp.secret"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            with os.fdopen(fd, "w") as f:
                f.write(secret + "\n")
            text = text.replace("@SMPP_PASSWORD@", secret)
        for element, node, line in settings:
            if element == e.name:
                text = add_line(text, node, line)
        write(path(d, "cfg", e.name + ".cfg"), text)
        if e.name == "msc":
            os.chmod(path(d, "cfg", "msc.cfg"), 0o600)
    shutil.copy(path(HERE, "cfg", "subscribers"), path(d, "subscribers"))


def subscribers(d):
    """[(imsi, msisdn, algo, ki)] from the run's subscriber table."""
    out = []
    for line in read(path(d, "subscribers"), "").splitlines():
        f = line.split("#", 1)[0].split()
        if f:
            if len(f) != 4 or not re.fullmatch(r"\d{15}", f[0]) or not re.fullmatch(r"\d{1,15}", f[1]) \
                    or f[2] not in ("xor", "comp128v1", "comp128v2", "comp128v3") \
                    or not re.fullmatch(r"[0-9a-f]{32}", f[3]):
                raise Failure("bad subscriber line: " + line)
            out.append(tuple(f))
    return out


def create_subscribers(d):
    with Vty(BY_NAME["hlr"].vty) as v:
        for imsi, msisdn, algo, ki in subscribers(d):
            for cmd in ("subscriber imsi %s create" % imsi,
                        "subscriber imsi %s update msisdn %s" % (imsi, msisdn),
                        "subscriber imsi %s update aud2g %s ki %s" % (imsi, algo, ki)):
                out = v.command(cmd)
                if re.search(r"% *(Error|Unknown|Incomplete|Invalid|Cannot|Failed)", out, re.I):
                    raise Failure("HLR: %s: %s" % (cmd.replace(ki, "<ki>"), out.strip()))
            shown = v.command("subscriber imsi %s show" % imsi)
            if "MSISDN: %s" % msisdn not in shown:
                raise Failure("HLR: subscriber %s not created" % imsi)


class Network:
    def __init__(self, d, mode, shim, lifetime, settings=()):
        self.d, self.mode, self.shim, self.lifetime = d, mode, shim, lifetime
        self.settings = tuple(settings)
        self.ns = "fwnet-%s-%d" % (mode, os.getpid())
        self.procs = {}
        self.t0 = time.monotonic()

    def elapsed(self):
        return time.monotonic() - self.t0

    def spawn(self, index, name, argv):
        os.makedirs(path(self.d, "log"), exist_ok=True)
        cmd = ["timeout", "-k", "5", str(self.lifetime), "ip", "netns", "exec", self.ns, *argv]
        with open(path(self.d, "log", name + ".log"), "wb") as log:
            p = subprocess.Popen(cmd, cwd=self.d, stdin=subprocess.DEVNULL, stdout=log,
                                 stderr=subprocess.STDOUT, start_new_session=True,
                                 preexec_fn=real_time_priority)
        record_group(self.d, index, name, p.pid)
        self.procs[name] = p
        return p

    def check_alive(self):
        for name, p in self.procs.items():
            if p.poll() is not None:
                raise Failure("%s exited early (status %s) at %.1f s:\n%s"
                              % (name, p.returncode, self.elapsed(), log_tail(self.d, name)))

    def wait(self, what, cond, limit, culprit=None):
        limit = max(0.0, min(limit, TOTAL_LIMIT - self.elapsed()))
        end = time.monotonic() + limit
        while True:
            self.check_alive()
            if cond():
                return
            if time.monotonic() > end:
                tail = "\n" + log_tail(self.d, culprit) if culprit else ""
                raise Failure("%s: not within %.0f s%s" % (what, limit, tail))
            time.sleep(POLL)

    def wait_ready(self):
        """Polls the readiness conditions together; returns when each first held."""
        checks = [("A link", self.a_link_up, "bsc"), ("OML and RSL", self.bts_up, "bts"),
                  ("first SI3", self.si3_seen, "bts")]
        marks = {}

        def all_held():
            for what, cond, _ in checks:
                if what not in marks and cond():
                    marks[what] = self.elapsed()
            return len(marks) == len(checks)

        try:
            self.wait("ready", all_held, READY_LIMIT - self.elapsed())
        except Failure as e:
            what, _, culprit = next(c for c in checks if c[0] not in marks)
            raise Failure("%s not up (%s)\n%s" % (what, e, log_tail(self.d, culprit)))
        return marks

    def create_netns(self):
        write(path(self.d, "netns"), self.ns + "\n")
        r = ip("netns", "add", self.ns, check=False)
        if r.returncode:
            os.unlink(path(self.d, "netns"))
            raise Skip("cannot create a network namespace: " + (r.stderr or r.stdout).strip())
        ip("-n", self.ns, "link", "set", "lo", "up")
        ip("-n", self.ns, "link", "set", "lo", "multicast", "on")
        # The virtual air's multicast goes out on lo; lo's own address (scope
        # host) is no source for it, so the kernel would take the GGSN's
        # 10.45.0.1, and the BTS could send no more once the GGSN stops.
        ip("-n", self.ns, "addr", "add", MCAST_SOURCE + "/32", "dev", "lo")
        ip("-n", self.ns, "route", "add", "224.0.0.0/4", "dev", "lo", "src", MCAST_SOURCE)
        enter_netns(self.ns)

    def start_capture(self):
        pcap = path(self.d, "air.pcap")
        self.spawn(0, "capture", ["dumpcap", "-q", "-P", "-i", "lo", "-a", "filesize:50000", "-w", pcap])
        self.wait("capture on lo", lambda: os.path.exists(pcap) and os.path.getsize(pcap) > 0,
                  CAPTURE_LIMIT, "capture")

    def start_elements(self, sctp_shim):
        for i, e in enumerate(ELEMENTS, 1):
            if self.mode not in e.modes:
                continue
            argv = [e.program, "-c", path(self.d, "cfg", e.name + ".cfg"), *e.extra]
            if e.sctp and sctp_shim:
                argv = ["env", "LD_PRELOAD=" + sctp_shim, *argv]
            self.spawn(i, e.name, argv)
            self.wait(e.name + " VTY on port %d" % e.vty, lambda: vty_up(e.vty), START_LIMIT, e.name)
            say("%s up at %.1f s" % (e.name, self.elapsed()))
            if e.name == "hlr":
                create_subscribers(self.d)
            if e.name == "bsc":
                self.dl = gsmtap.open_downlink()  # before the BTS starts, so the first SI3 is seen

    def a_link_up(self):
        log = read(path(self.d, "log", "bsc.log"), "")
        return "RESET ACK from MSC" in log

    def bts_up(self):
        try:
            with Vty(BY_NAME["bsc"].vty) as v:
                oml, rsl = v.command("show bts 0"), v.command("show trx 0 0")
        except (OSError, Failure):
            return False
        return "OML Link state: connected" in oml and "RSL State: connected" in rsl

    def si3_seen(self):
        b = gsmtap.receive(self.dl, time.monotonic() + POLL)
        return b is not None and b.sub_type == gsmtap.BCCH and gsmtap.rr_type(b.payload) == gsmtap.MT_SI3

    def start(self):
        missing = missing_programs(self.mode)
        if missing:
            raise Skip("missing " + ", ".join(missing))
        if os.geteuid() != 0:
            raise Skip("network namespaces need root")
        if self.mode == "gprs" and not os.path.exists(TUN):
            raise Skip("no %s: the GGSN cannot open its tun device" % TUN)
        render_configs(self.d, self.mode, self.settings)
        self.create_netns()
        sctp_shim = None
        if not kernel_has_sctp():
            if not self.shim or not os.path.exists(self.shim):
                raise Failure("the kernel has no SCTP and no SCTP shim library was given (--shim)")
            sctp_shim = self.shim
        self.start_capture()
        self.start_elements(sctp_shim)
        marks = self.wait_ready()
        self.dl.close()
        self.write_env()
        say("%s network ready in %.1f s (%s)%s" % (
            self.mode, self.elapsed(), ", ".join("%s %.1f s" % kv for kv in marks.items()),
            ", SCTP over TCP" if sctp_shim else ""))

    def write_env(self):
        env = {
            "NETLAB_NS": self.ns, "NETLAB_MODE": self.mode, "NETLAB_DIR": self.d,
            "NETLAB_DL_GROUP": gsmtap.DL_GROUP, "NETLAB_UL_GROUP": gsmtap.UL_GROUP,
            "NETLAB_GSMTAP_PORT": gsmtap.PORT, "NETLAB_ARFCN": gsmtap.ARFCN,
            "NETLAB_SUBSCRIBERS": path(self.d, "subscribers"),
            "NETLAB_SMPP": "127.0.0.1:2775", "NETLAB_SMPP_SYSTEM_ID": "mmsc",
            "NETLAB_SMPP_SECRET": path(self.d, "smpp.secret"),
            "NETLAB_PDCH_TS": ",".join(str(t) for t in pdch_timeslots(read(path(self.d, "cfg", "bsc.cfg"), ""))),
        }
        for e in ELEMENTS:
            if self.mode in e.modes:
                env["NETLAB_VTY_" + e.name.upper()] = e.vty
        write(path(self.d, "netlab.env"), "".join("%s=%s\n" % kv for kv in env.items()))


def read_env(d):
    env = {}
    for line in (read(path(d, "netlab.env")) or "").splitlines():
        k, _, v = line.partition("=")
        if k:
            env[k] = v
    return env


# ---- commands

def interrupted(_sig, _frame):
    raise Failure("terminated")


def save_start(d, net):
    """What a fresh start (run --fresh) needs to start the same network again."""
    write(path(d, "start.args"), json.dumps({"mode": net.mode, "shim": net.shim, "lifetime": net.lifetime,
                                             "settings": [list(s) for s in net.settings]}) + "\n")


def load_start(d):
    try:
        a = json.loads(read(path(d, "start.args")) or "")
        return Network(d, a["mode"], a["shim"], int(a["lifetime"]), [tuple(s) for s in a["settings"]])
    except (ValueError, KeyError, TypeError) as e:
        raise Failure("no usable start.args in %s (%s)" % (d, e))


def cmd_start(a):
    d = os.path.abspath(a.dir)
    os.makedirs(d, exist_ok=True)
    clear_leftovers(d)
    net = Network(d, a.mode, a.shim and os.path.abspath(a.shim), a.lifetime, a.set)
    signal.signal(signal.SIGTERM, interrupted)
    try:
        net.start()
        save_start(d, net)
        return 0
    except Skip as e:
        reason = " ".join(str(e).split())
        write(path(d, "skip"), reason + "\n")
        print("SKIPPED: network tests: " + reason, flush=True)
        stop_all(d)
        return SKIP
    except (Failure, OSError, subprocess.SubprocessError, KeyboardInterrupt) as e:
        say("start failed: %s" % (e or "interrupted"))
        write(path(d, "failed"), "start\n")
        stop_all(d)
        say("logs and capture kept in " + d)
        return 1


def stop_all(d):
    """Stops the recorded groups and the namespace; returns the problems."""
    problems = ["would not end: " + n for n in stop_groups(d)]
    ns = (read(path(d, "netns")) or "").strip()
    if netns_exists(ns):
        r = ip("netns", "del", ns, check=False)
        if r.returncode:
            problems.append("namespace %s: %s" % (ns, r.stderr.strip()))
    if not problems and os.path.exists(path(d, "netns")):
        os.unlink(path(d, "netns"))
    if os.path.isdir(path(d, "pid")) and not os.listdir(path(d, "pid")):
        os.rmdir(path(d, "pid"))
    if os.path.exists(path(d, "netlab.env")):
        os.unlink(path(d, "netlab.env"))
    return problems


def test_failed(d):
    """A start failed, or a test failed or never finished."""
    tdir = path(d, "tests")
    states = os.listdir(tdir) if os.path.isdir(tdir) else []
    return os.path.exists(path(d, "failed")) or any(not s.endswith(".passed") and not s.endswith(".skipped")
                                                    for s in states)


def cmd_stop(a):
    d = os.path.abspath(a.dir)
    t0 = time.monotonic()
    skip = read(path(d, "skip"))
    problems = stop_all(d)
    if skip is not None and not problems:
        print("SKIPPED: network tests: %s" % skip.strip(), flush=True)
        return SKIP
    if problems:
        say("stop: " + "; ".join(problems))
        return 1
    say("stopped in %.1f s" % (time.monotonic() - t0))
    if test_failed(d):
        say("logs and capture kept in " + d)
    elif a.tidy:
        remove_run_files(d)
    return 0


# The network's elements and the tests inside it keep wall-clock time: ahead
# of whatever else loads the machine (a parallel test run) where the user may
# raise priority (root); elsewhere they run at the priority they were given.
REAL_TIME_NICE = -10


def real_time_priority():
    try:
        os.setpriority(os.PRIO_PROCESS, 0, REAL_TIME_NICE)
    except OSError:
        pass


def restart(d):
    """Stops the network in d and starts it again as it was started: its frame
    numbers begin anew. The test's state files stay."""
    net = load_start(d)
    problems = stop_all(d)
    if problems:
        raise Failure("restart: " + "; ".join(problems))
    remove_run_files(d, keep=("tests",))  # the databases too: the subscribers are created again
    signal.signal(signal.SIGTERM, interrupted)
    try:
        net.start()
        save_start(d, net)
    except (Failure, Skip, OSError, subprocess.SubprocessError) as e:
        write(path(d, "failed"), "restart\n")
        stop_all(d)
        raise Failure("restart failed: %s" % e)
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_DFL)


def cmd_run(a):
    d = os.path.abspath(a.dir)
    skip = read(path(d, "skip"))
    if skip is not None:
        print("SKIPPED: network tests: %s" % skip.strip(), flush=True)
        return SKIP
    if a.fresh:
        restart(d)
    env = read_env(d)
    if not netns_exists(env.get("NETLAB_NS")):
        say("the network in %s is not running" % d)
        return 1
    if not a.cmd:
        say("run: no command")
        return 2
    cmd = a.cmd[1:] if a.cmd[0] == "--" else a.cmd
    name = a.name or os.path.basename(cmd[0])
    state = path(d, "tests", name)
    write(state + ".running", "")
    p = subprocess.Popen(["ip", "netns", "exec", env["NETLAB_NS"], *cmd], env={**os.environ, **env},
                         preexec_fn=real_time_priority)
    for sig in (signal.SIGTERM, signal.SIGINT):
        signal.signal(sig, lambda s, _f: p.send_signal(s))
    rc = p.wait()
    result = "passed" if rc == 0 else "skipped" if rc == SKIP else "failed"
    os.replace(state + ".running", state + "." + result)
    return rc


def cmd_kill(a):
    """Stops one element's process group by its record: TERM, then KILL."""
    d = os.path.abspath(a.dir)
    groups = [g for g in recorded_groups(d) if g[1] == a.element]
    if not groups:
        say("no running element %s in %s" % (a.element, d))
        return 1
    f, _, pid, start = groups[0]
    if group_is_ours(pid, start):
        for sig, limit in ((signal.SIGTERM, TERM_LIMIT), (signal.SIGKILL, KILL_LIMIT)):
            try:
                os.killpg(pid, sig)
            except ProcessLookupError:
                break
            if not wait_groups_gone([pid], limit):
                break
        else:
            say("%s would not end" % a.element)
            return 1
    os.unlink(f)
    say("%s stopped" % a.element)
    return 0


def cmd_vty(a):
    d = os.path.abspath(a.dir)
    env = read_env(d)
    if not netns_exists(env.get("NETLAB_NS")):
        say("the network in %s is not running" % d)
        return 1
    if a.element not in BY_NAME:
        say("unknown element %s (one of %s)" % (a.element, ", ".join(BY_NAME)))
        return 2
    enter_netns(env["NETLAB_NS"])
    with Vty(BY_NAME[a.element].vty) as v:
        for c in a.commands:
            print(v.command(c))
    return 0


def cmd_status(a):
    d = os.path.abspath(a.dir)
    env = read_env(d)
    ns = (read(path(d, "netns")) or "").strip()
    print("namespace %s: %s" % (ns or "-", "present" if netns_exists(ns) else "absent"))
    for _, name, pid, start in recorded_groups(d):
        print("%-8s pid %-7d %s" % (name, pid, "running" if group_is_ours(pid, start) else "gone"))
    if env:
        print("ready: " + path(d, "netlab.env"))
    return 0


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)
    p = sub.add_parser("start")
    p.add_argument("--dir", required=True)
    p.add_argument("--mode", choices=("cs", "gprs"), default="cs")
    p.add_argument("--shim", default=DEV_SHIM,
                   help="SCTP-over-TCP preload library, used when the kernel has no SCTP (default: the dev build's)")
    p.add_argument("--lifetime", type=int, default=DEFAULT_LIFETIME)
    p.add_argument("--set", action="append", default=[], type=parse_setting, metavar="ELEMENT:NODE:LINE",
                   help="a configuration line in a node of an element's configuration (nested nodes apart "
                        "by /): it replaces the node's line with the same words but its last, else comes first, "
                        "e.g. bsc:network:'timer net T3212 1'")
    p.set_defaults(fn=cmd_start)
    p = sub.add_parser("stop")
    p.add_argument("--dir", required=True)
    p.add_argument("--tidy", action="store_true", help="remove logs and capture when no test failed")
    p.set_defaults(fn=cmd_stop)
    p = sub.add_parser("run")
    p.add_argument("--dir", required=True)
    p.add_argument("--name")
    p.add_argument("--fresh", action="store_true",
                   help="start the network again first (frame numbers from the start, as for a new cell)")
    p.add_argument("cmd", nargs=argparse.REMAINDER)
    p.set_defaults(fn=cmd_run)
    p = sub.add_parser("kill")
    p.add_argument("--dir", required=True)
    p.add_argument("element")
    p.set_defaults(fn=cmd_kill)
    p = sub.add_parser("vty")
    p.add_argument("--dir", required=True)
    p.add_argument("element")
    p.add_argument("commands", nargs="+")
    p.set_defaults(fn=cmd_vty)
    p = sub.add_parser("status")
    p.add_argument("--dir", required=True)
    p.set_defaults(fn=cmd_status)
    a = ap.parse_args(argv)
    try:
        return a.fn(a)
    except Failure as e:
        say(str(e))
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
