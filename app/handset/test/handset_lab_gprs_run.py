#!/usr/bin/env python3
"""The handset binary on the test network's GPRS cell, driven by AT commands on
its PC port: runs `handset --virtual-um ... --pdch $NETLAB_PDCH_TS` with the
built-in card inside the network's namespace (started by its CTest fixture,
which sets NETLAB_*) once the cell's frame number is past the early request
references, then on the pseudo-terminal

    AT+CGDCONT=1,"IP","internet"   AT+CGACT=1,1 (attaches first)
    AT+CGACT?  AT+CGPADDR=1        AT+CGACT=0,1

and checks the network's side: the SGSN's MM context registered in RAI
001-01-1-0 and its subscriber cache, the GGSN's PDP context with the address
+CGPADDR gave and gone after the deactivation; on Gb (the namespace's
loopback capture) ATTACH REQUEST, ACCEPT and COMPLETE, ACTIVATE and
DEACTIVATE PDP CONTEXT, nothing malformed; in the runner's air capture the
uplink RLC/MAC blocks on the cell's PDCH timeslots only.

    handset_lab_gprs_run.py HANDSET
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
NETLAB = os.path.join(HERE, "..", "..", "..", "tools", "netlab")
sys.path.insert(0, NETLAB)
import gsmtap  # noqa: E402
from runnerproc import RunnerProcess  # noqa: E402

SKIP = 77
IMSI = "001010000000001"
# Below this downlink frame number the PCU's request references name the
# frame 256 before the burst: the handset is powered on from here.
FIRST_FN = 42688
GMM_ATTACH = ["0x01", "0x02", "0x03"]            # request, accept, complete
SM_ACTIVATE, SM_DEACTIVATE = ["0x41", "0x42"], ["0x46", "0x47"]


def vty(element, command):
    r = subprocess.run([sys.executable, os.path.join(NETLAB, "netlab.py"), "vty", "--dir", os.environ["NETLAB_DIR"],
                        element, command], capture_output=True, text=True, timeout=60)
    return r.stdout + r.stderr


def await_frame(limit=240):
    """Seconds waited until a downlink block of FIRST_FN or later; None when none came."""
    s = gsmtap.open_downlink()
    t0 = time.monotonic()
    try:
        while time.monotonic() - t0 < limit:
            b = gsmtap.receive(s, time.monotonic() + 2)
            if b is None:
                return None
            if b.fn >= FIRST_FN:
                print("waited %.1f s for FN %d" % (time.monotonic() - t0, b.fn), flush=True)
                return time.monotonic() - t0
        return None
    finally:
        s.close()


def tshark(pcap, display, fields, gb=False):
    cmd = ["tshark", "-n", "-r", pcap]
    if gb:
        cmd += ["-d", "udp.port==23000,gprs-ns", "-d", "udp.port==23001,gprs-ns"]
    cmd += ["-Y", display, "-T", "fields", "-E", "separator=\t"]
    for f in fields:
        cmd += ["-e", f]
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=120).stdout
    return [line.split("\t") for line in out.splitlines() if line.strip()]


def in_order(got, want):
    """The first of want not found in got in that order, or None."""
    i = 0
    for g in got:
        if i < len(want) and g == want[i]:
            i += 1
    return want[i] if i < len(want) else None


class Port:
    """The runner's PC port on its pseudo-terminal."""

    def __init__(self, name):
        self.fd = os.open(name, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        os.set_blocking(self.fd, False)
        self.text = b""   # every octet the handset sent

    def read(self):
        try:
            while True:
                b = os.read(self.fd, 4096)
                if not b:
                    return
                self.text += b
        except BlockingIOError:
            pass

    def ask(self, line, timeout=30.0):
        """The answer up to its final result (OK, ERROR, +CME ERROR: n), or what came by the timeout."""
        self.read()
        start = len(self.text)
        os.write(self.fd, line.encode() + b"\r")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.read()
            got = self.text[start:]
            if re.search(rb"\r\n(OK|ERROR|\+CME ERROR: \d+)\r\n", got):
                break
            time.sleep(0.02)
        return self.text[start:].decode(errors="replace")

    def close(self):
        os.close(self.fd)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("handset")
    a = ap.parse_args()
    env = os.environ
    if "NETLAB_DIR" not in env or env.get("NETLAB_MODE") != "gprs":
        print("NETLAB_* of a GPRS network not set: run through the network's fixture")
        return 1
    pdch = env.get("NETLAB_PDCH_TS", "")
    if not pdch:
        print("FAILED: the network names no PDCH timeslot (NETLAB_PDCH_TS)")
        return 1
    pdch_ts = {int(t) for t in pdch.split(",")}
    has_tshark = shutil.which("tshark") is not None
    if await_frame() is None:
        print("FAILED: no downlink frame at %d" % FIRST_FN)
        return 1
    # The SGSN keeps an MS's contexts across a new attach by IMSI.
    vty("sgsn", "update-subscriber imsi %s cancel update-procedure" % IMSI)

    d = tempfile.mkdtemp(prefix="handset-gprs-run-", dir=env["NETLAB_DIR"])
    air = os.path.join(d, "air.pcap")
    since = time.time()
    runner = RunnerProcess([a.handset, "--screen", "none", "--image", os.path.join(d, "flash.img"),
                            "--virtual-um", "%s:%s" % (env["NETLAB_DL_GROUP"], env["NETLAB_GSMTAP_PORT"]),
                            "--pdch", pdch, "--gsmtap-pcap", air, "--seconds", "900"])
    problems = []
    port = None
    address = None
    try:
        listed = ",".join(str(t) for t in sorted(pdch_ts))
        if runner.wait_line(r"^virtual Um: PDCH on timeslots %s$" % listed, 30) is None:
            problems.append("the runner did not take the PDCH timeslots %s" % pdch)
        m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
        if m is None:
            raise RuntimeError("no pseudo-terminal")
        if runner.wait_line(r"^network: registration state 2, MCC 001 MNC 01", 120) is None:
            raise RuntimeError("not registered on the network's cell")
        # Opened once the handset runs (opened during its start the port
        # stays silent).
        port = Port(m.group(1))
        t_reg = time.monotonic()

        def expect(line, want, timeout=30.0):
            got = port.ask(line, timeout)
            if not re.search(want, got):
                problems.append("%s answered %r, not /%s/" % (line, got, want))
            return got

        expect("ATE0+CMEE=1", r"\r\nOK\r\n$")
        expect("AT+CGREG=1", r"^\r\nOK\r\n$")
        expect('AT+CGDCONT=1,"IP","internet"', r"^\r\nOK\r\n$")
        t0 = time.monotonic()
        act = expect("AT+CGACT=1,1", r"\r\nOK\r\n$", 240)
        print("AT+CGACT=1,1 from detached: %.1f s wall (registered %.1f s before)" % (time.monotonic() - t0,
                                                                                      t0 - t_reg), flush=True)
        if "+CGREG: 1" not in act:
            problems.append("no +CGREG: 1 before the activation's OK: %r" % act)
        expect("AT+CGACT?", r"\+CGACT: 1,1\r\n")
        paddr = expect("AT+CGPADDR=1", r'^\r\n\+CGPADDR: 1,"10\.45\.\d+\.\d+"\r\n\r\nOK\r\n$')
        m = re.search(r'"(10\.45\.\d+\.\d+)"', paddr)
        address = m.group(1) if m else None

        # The network's side: the SGSN's MM context and cache, the GGSN's context.
        ctx = ""
        for _ in range(20):
            ctx = vty("sgsn", "show mm-context imsi %s" % IMSI)
            if "GMM State: Registered.NORMAL" in ctx:
                break
            time.sleep(1)
        for want in ("GMM State: Registered.NORMAL", "Routeing Area: 001-01-1-0"):
            if want not in ctx:
                problems.append("the SGSN's MM context lacks %r:\n%s" % (want, ctx))
        if IMSI not in vty("sgsn", "show subscriber cache"):
            problems.append("the SGSN's subscriber cache does not list %s" % IMSI)
        pdp = vty("ggsn", "show pdp-context ggsn ggsn0")
        if IMSI not in pdp or (address and address not in pdp):
            problems.append("the GGSN does not list the context of %s at %s:\n%s" % (IMSI, address, pdp))

        expect("AT+CGACT=0,1", r"^\r\nOK\r\n$", 60)
        expect("AT+CGACT?", r"\+CGACT: 1,0\r\n")
        gone = False
        for _ in range(20):
            if address is None or address not in vty("ggsn", "show pdp-context ggsn ggsn0"):
                gone = True
                break
            time.sleep(1)
        if not gone:
            problems.append("the GGSN still lists %s after AT+CGACT=0,1" % address)
    except RuntimeError as e:
        problems.append(str(e))
    finally:
        if port:
            port.close()
        runner.stop()

    if has_tshark:
        gb = os.path.join(env["NETLAB_DIR"], "air.pcap")
        t = "frame.time_epoch >= %.3f" % since
        gmm = [r[0] for r in tshark(gb, t + " && gsm_a.dtap.msg_gmm_type", ["gsm_a.dtap.msg_gmm_type"], True)]
        sm = [r[0] for r in tshark(gb, t + " && gsm_a.dtap.msg_sm_type", ["gsm_a.dtap.msg_sm_type"], True)]
        lost = in_order(gmm, GMM_ATTACH)
        if lost:
            problems.append("GMM message %s not on Gb in order: %s" % (lost, " ".join(gmm)))
        lost = in_order(sm, SM_ACTIVATE + SM_DEACTIVATE)
        if lost:
            problems.append("SM message %s not on Gb in order: %s" % (lost, " ".join(sm)))
        if tshark(gb, t + " && _ws.malformed", ["frame.number"], True):
            problems.append("malformed frames on Gb")
        # The handset's uplink RLC/MAC blocks: on the PDCH timeslots, all of them.
        ul = {int(r[0]) for r in tshark(air, "gsmtap.uplink == 1 && gsm_rlcmac", ["gsmtap.ts"])}
        if not ul or not ul <= pdch_ts:
            problems.append("uplink RLC/MAC blocks on timeslots %s, not within %s" % (sorted(ul), pdch))
        if tshark(air, "_ws.malformed", ["frame.number"]):
            problems.append("malformed frames in the air capture")
    else:
        print("tshark not installed: the captures are not read")

    for p in problems:
        print("FAILED: " + p)
    if problems:
        print("captures kept in " + d)
        print("\n".join(l for l in runner.lines if l is not None)[-4000:])
        if port:
            print("PC port:", repr(port.text[-2000:]))
        return 1
    shutil.rmtree(d)
    print("attached, context %s active at the GGSN and released, through the runner's AT port" % address)
    return 0


if __name__ == "__main__":
    sys.exit(main())
