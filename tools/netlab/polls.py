#!/usr/bin/env python3
"""The network's polls of a GPRS session on the air and what became of them.

    polls.py AIR.pcap [HANDSET.pcap] [--ts 7] [--from FN] [--to FN]

AIR.pcap is the network's loopback capture (air.pcap of the network's
directory: the PCU's downlink and every station's uplink), HANDSET.pcap the
handset's own GSMTAP file (what it received). Every downlink block on the
timeslot with a valid RRBP is put in one of: answered (an uplink control
block at the frame its RRBP names), a data block sent instead, not received (absent from the handset's file;
the serving BCCH block the handset read beside it is named), received but
unanswered. Without HANDSET.pcap the last two are one "unanswered".
"""
import argparse
import collections
import subprocess
import sys

# First frames of the twelve radio blocks of a 52-multiframe.
BLOCK_STARTS = {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47}
RRBP_OFFSETS = {0: (13,), 1: (17, 18), 2: (21, 22), 3: (26,)}


def polled_frame(fn, rrbp):
    """The first frame of the uplink block RRBP names after the block at fn."""
    for d in RRBP_OFFSETS[rrbp]:
        if (fn + d) % 52 in BLOCK_STARTS:
            return fn + d
    return None


def rows(pcap, display):
    out = subprocess.run(["tshark", "-n", "-r", pcap, "-Y", display, "-T", "fields", "-E", "separator=\t",
                          "-e", "gsmtap.uplink", "-e", "gsmtap.ts", "-e", "gsmtap.frame_nr", "-e", "gsm_rlcmac.rrbp",
                          "-e", "gsm_rlcmac.s_p", "-e", "_ws.col.Info"],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        f = line.split("\t")
        if len(f) >= 6 and f[2].isdigit():
            yield f


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("air")
    p.add_argument("handset", nargs="?")
    p.add_argument("--ts", type=int, default=7, help="the PDCH timeslot")
    p.add_argument("--from", dest="lo", type=int, default=0, help="first frame looked at")
    p.add_argument("--to", dest="hi", type=int, default=1 << 30, help="last frame looked at")
    a = p.parse_args()

    polls, uplink = [], collections.defaultdict(list)
    for up, ts, fn, rrbp, sp, info in rows(a.air, "gsmtap && gsmtap.ts == %d" % a.ts):
        fn = int(fn)
        if up == "1":
            uplink[fn].append(info)
        elif sp == "1" and rrbp.isdigit() and "Invalid" not in info and a.lo <= fn <= a.hi:
            polls.append((fn, int(rrbp), info))

    received, bcch = None, []
    if a.handset:
        received = set()
        for up, ts, fn, _, _, info in rows(a.handset, "gsmtap.uplink == 0"):
            if int(ts) == a.ts:
                received.add(int(fn))
            elif "System Information" in info:
                bcch.append((int(fn), info.strip()))

    count = collections.Counter()
    for fn, rrbp, info in polls:
        at = polled_frame(fn, rrbp)
        sent = uplink.get(at, [])
        if any("UL CTRL" in x for x in sent):
            count["answered"] += 1
            continue
        if received is not None and fn not in received:
            kind = "not received"
            beside = [b for b in bcch if abs(b[0] - fn) <= 5]
            if beside:
                kind += " (beside the handset's " + beside[0][1] + " read at FN %d)" % beside[0][0]
        elif sent:
            kind = "a data block sent instead"
        else:
            kind = "unanswered" if received is None else "received, unanswered"
        count[kind.split(" (")[0]] += 1
        print("FN %d RRBP %d -> FN %s: %s; %s" % (fn, rrbp, at, kind, info))
    print(", ".join("%d %s" % (n, k) for k, n in sorted(count.items())))


if __name__ == "__main__":
    sys.exit(main())
