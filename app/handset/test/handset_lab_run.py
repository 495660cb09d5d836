#!/usr/bin/env python3
"""The handset binary on the test network: runs `handset --virtual-um` with the
built-in card inside the network's namespace (started by its CTest fixture, which
sets NETLAB_*), then reads its air capture and its card's APDU capture with tshark:
the registration's messages in order, none malformed, the SRES of the lab's XOR
fold for the network's RAND, EF LOCI and EF Kc as the card was written, and the
runner's registration line.

    handset_lab_run.py HANDSET [--seconds N]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
IMSI = "001010000000001"
EF_LOCI, EF_KC = "0x6f7e", "0x6f20"
LAI = "00f1100001"
REGISTRATION = ["U Location Updating Request", "D Authentication Request", "U Authentication Response",
                "D Location Updating Accept", "U TMSI Reallocation Complete", "D Channel Release"]


def tshark(pcap, display, *fields):
    """One list of field values per frame that matches."""
    cmd = ["tshark", "-n", "-r", pcap, "-Y", display, "-T", "fields", "-E", "separator=\t"]
    for f in fields:
        cmd += ["-e", f]
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=120).stdout
    return [line.split("\t") for line in out.splitlines() if line.strip()]


def messages(pcap):
    """["U name" / "D name"] of the layer-3 messages, in order."""
    rows = tshark(pcap, "gsm_a.dtap.msg_rr_type or gsm_a.dtap.msg_mm_type", "gsmtap.uplink", "_ws.col.Info")
    out = []
    for up, info in rows:
        name = info.rsplit(") ", 1)[-1].strip()
        out.append(("U " if up == "1" else "D ") + name)
    return out


def missing_in_order(got, want):
    i = 0
    for m in got:
        if i < len(want) and m == want[i]:
            i += 1
    return want[i] if i < len(want) else None


def fold_sres(ki, rand):
    x = bytes(a ^ b for a, b in zip(ki, rand))
    return bytes(x[i] ^ x[4 + i] ^ x[8 + i] ^ x[12 + i] for i in range(4))


def subscriber_ki(imsi):
    with open(os.environ["NETLAB_SUBSCRIBERS"]) as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if fields and fields[0] == imsi:
                return bytes.fromhex(fields[3])
    return None


def written(sim_pcap, file_id):
    """The data of each UPDATE BINARY that followed a SELECT of file_id."""
    selected, out = None, []
    for ins, fid, data in tshark(sim_pcap, "gsm_sim", "gsm_sim.apdu.ins", "gsm_sim.file_id", "gsm_sim.apdu.data"):
        if ins == "0xa4":
            selected = fid
        elif ins == "0xd6" and selected == file_id:
            out.append(bytes.fromhex(data.replace(":", "")))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("handset")
    ap.add_argument("--seconds", type=int, default=45)
    a = ap.parse_args()
    if not shutil.which("tshark"):
        print("SKIPPED: tshark not installed")
        return SKIP
    if "NETLAB_DIR" not in os.environ:
        print("NETLAB_* not set: run through the network's fixture")
        return 1
    d = tempfile.mkdtemp(prefix="handset-lab-", dir=os.environ["NETLAB_DIR"])
    air, sim = os.path.join(d, "air.pcap"), os.path.join(d, "sim.pcap")
    group = "%s:%s" % (os.environ["NETLAB_DL_GROUP"], os.environ["NETLAB_GSMTAP_PORT"])
    cmd = [a.handset, "--uart0", "none", "--screen", "none", "--image", os.path.join(d, "flash.img"),
           "--virtual-um", group, "--gsmtap-pcap", air, "--sim-pcap", sim, "--seconds", str(a.seconds)]
    run = subprocess.run(cmd, capture_output=True, text=True, timeout=a.seconds * 4 + 60)
    problems = []
    if run.returncode != 0:
        problems.append("handset exited with %d: %s" % (run.returncode, run.stderr.strip()))

    bad = tshark(air, "_ws.malformed", "frame.number")
    if bad:
        problems.append("malformed frames in the air capture: %s" % " ".join(r[0] for r in bad))
    lost = missing_in_order(messages(air), REGISTRATION)
    if lost:
        problems.append("not in the air capture in order: " + lost)
    requests = tshark(air, "gsmtap.uplink == 1 && gsm_a.dtap.msg_mm_type == 0x08", "e212.imsi")
    if not requests or requests[0][0] != IMSI:
        problems.append("the first LOCATION UPDATING REQUEST does not name IMSI %s: %s" % (IMSI, requests))
    rands = tshark(air, "gsm_a.dtap.msg_mm_type == 0x12", "gsm_a.dtap.rand")
    sres = tshark(air, "gsmtap.uplink == 1 && gsm_a.dtap.msg_mm_type == 0x14", "gsm_a.dtap.sres")
    ki = subscriber_ki(IMSI)
    if not rands or len(rands) != len(sres):
        problems.append("RAND and SRES do not pair up: %s / %s" % (rands, sres))
    else:
        for (r,), (s,) in zip(rands, sres):
            want = fold_sres(ki, bytes.fromhex(r.replace(":", "")))
            if bytes.fromhex(s.replace(":", "")) != want:
                problems.append("SRES %s for RAND %s, not %s" % (s, r, want.hex()))
    accepts = tshark(air, "gsm_a.dtap.msg_mm_type == 0x02", "3gpp.tmsi")

    # The card: EF LOCI {the accepted TMSI, the LAI, status updated}, EF Kc
    # {the Kc the card's algorithm gave, a CKSN}.
    loci, kc = written(sim, EF_LOCI), written(sim, EF_KC)
    if not loci or len(loci[-1]) != 11:
        problems.append("EF LOCI not written: %s" % [x.hex() for x in loci])
    else:
        tmsi = int(accepts[-1][0]).to_bytes(4, "big").hex() if accepts and accepts[-1][0] else None
        if loci[-1][:4].hex() != tmsi or loci[-1][4:9].hex() != LAI or loci[-1][10] != 0:
            problems.append("EF LOCI %s, not TMSI %s, LAI %s, status 00" % (loci[-1].hex(), tmsi, LAI))
    algo = tshark(sim, "gsm_sim.apdu.ins == 0xc0", "frame.number", "gsm_sim.apdu.data")
    if not kc or len(kc[-1]) != 9 or kc[-1][8] > 6:
        problems.append("EF Kc not written: %s" % [x.hex() for x in kc])
    elif not any(d.replace(":", "").endswith(kc[-1][:8].hex()) and len(d.replace(":", "")) == 24 for _, d in algo):
        problems.append("EF Kc %s is not the Kc of a RUN GSM ALGORITHM" % kc[-1].hex())

    # The runner reports the registration as the MMI framework takes its
    # indication.
    if not re.search(r"^network: registration state \d+, MCC ", run.stdout, re.M):
        problems.append("the runner printed no registration line")

    for p in problems:
        print("FAILED: " + p)
    if problems:
        print("captures kept in " + d)
        print(run.stdout)
        return 1
    shutil.rmtree(d)
    print("registered: TMSI %s, EF LOCI and EF Kc written" % loci[-1][:4].hex())
    return 0


if __name__ == "__main__":
    sys.exit(main())
