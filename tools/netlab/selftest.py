#!/usr/bin/env python3
"""Checks of the running network itself (run inside its namespace, NETLAB_* set).

    selftest.py si3-decode   tshark decodes the captured SI3: LAI 001/01/1, cell 6969, nothing malformed
    selftest.py gb           NS and BSSGP between PCU and SGSN up (GPRS network)
"""
import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

import gsmtap
import netlab

CAPTURE_SECONDS = 3   # SI3 comes twice in each 8-multiframe cycle (about 1.9 s)
TSHARK_LIMIT = 30
GB_LIMIT = 30.0

EXPECTED_SI3 = {"mcc": 1, "mnc": "01", "lac": 1, "ci": 6969}


def tshark(*args):
    r = subprocess.run(["tshark", *args], capture_output=True, text=True, timeout=TSHARK_LIMIT)
    if r.returncode:
        raise netlab.Failure("tshark %s: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout


EXPERT_ERROR = 0x00800000  # expert-info severity "error"


def decode(pdml):
    """Per packet: (SI3 fields or None, problem or None). SI3 fields are mcc, lac and ci as
    numbers and mnc as displayed, so with its 2 or 3 digits."""
    out = []
    for packet in ET.fromstring(pdml).iter("packet"):
        f, problem, si3 = {}, None, False
        for field in packet.iter():
            name = field.get("name", "")
            if name == "_ws.malformed":
                problem = "malformed"
            elif name == "_ws.expert.severity" and int(field.get("show", "0"), 0) >= EXPERT_ERROR:
                problem = "expert error: " + field.get("showname", "")
            elif name == "gsm_a.dtap.msg_rr_type":
                si3 = int(field.get("show"), 0) == gsmtap.MT_SI3
            elif name == "e212.lai.mcc":
                f["mcc"] = int(field.get("show"), 0)
            elif name == "e212.lai.mnc":
                f["mnc"] = field.get("showname", "").rsplit("(", 1)[-1].rstrip(")")
            elif name == "gsm_a.lac":
                f["lac"] = int(field.get("show"), 0)
            elif name == "gsm_a.bssmap.cell_ci":
                f["ci"] = int(field.get("show"), 0)
        out.append((f if si3 else None, problem))
    return out


def cmd_si3_decode():
    pdml = tshark("-q", "-i", "lo", "-f", "udp dst port %d and dst host %s" % (gsmtap.PORT, gsmtap.DL_GROUP),
                  "-a", "duration:%d" % CAPTURE_SECONDS, "-T", "pdml")
    packets = decode(pdml)
    si3 = [f for f, _ in packets if f is not None]
    print("%d downlink packets, %d SI3" % (len(packets), len(si3)))
    ok = bool(si3)
    if not si3:
        print("no SI3 decoded")
    for i, (f, problem) in enumerate(packets, 1):
        if problem:
            print("packet %d: %s" % (i, problem))
            ok = False
        if f is not None and f != EXPECTED_SI3:
            print("packet %d: SI3 decodes to %s, expected %s" % (i, f, EXPECTED_SI3))
            ok = False
    return 0 if ok else 1


def cmd_gb():
    env = os.environ
    end = time.monotonic() + GB_LIMIT
    ns = bssgp = ""
    while time.monotonic() < end:
        try:
            with netlab.Vty(int(env["NETLAB_VTY_SGSN"])) as v:
                ns, bssgp = v.command("show ns"), v.command("show bssgp")
        except (OSError, netlab.Failure) as e:
            ns = str(e)
        if "NSEI 00101: UDP, ALIVE" in ns and "NSVCI 00101: UNBLOCKED" in ns \
                and "BVCI     2, RA-ID: 001-01-1-0, CID: 6969, STATE: UNBLOCKED" in bssgp:
            print(ns + "\n" + bssgp)
            return 0
        time.sleep(0.5)
    print("NS/BSSGP not up within %.0f s:\n%s\n%s" % (GB_LIMIT, ns, bssgp))
    return 1


def main(argv):
    cmds = {"si3-decode": cmd_si3_decode, "gb": cmd_gb}
    if len(argv) != 1 or argv[0] not in cmds:
        print(__doc__)
        return 2
    try:
        return cmds[argv[0]]()
    except (netlab.Failure, subprocess.SubprocessError, KeyError) as e:
        print("%s: %s" % (argv[0], e))
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
