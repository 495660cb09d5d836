#!/usr/bin/env python3
"""Where the uplink block periods of a GPRS transfer go, from the network's
capture of the air.

    blocks.py AIR.pcap [--ts 7] [--from FN] [--to FN] [--bins N] [--show CLASS]

AIR.pcap is the network's loopback capture (air.pcap of the network's
directory: the PCU's downlink and every station's uplink). Each uplink
radio block period of the timeslot in [FROM, TO] is put in one class:

  data new        an RLC data block with a BSN not yet sent in its TBF
  data again      a data block sent again (BSN already sent in that TBF)
  control: NAME   an uplink control block (a polled answer or a request)
  idle, USF ours  nothing sent where the downlink block before granted the
                  USF of the TBF last seen on the uplink
  idle, USF u     nothing sent, USF u granted (7: nobody), or no TBF
  idle, polled    nothing sent where a downlink poll (RRBP) named the block

and beside it what named the block on the downlink (USF or poll). Also the
uplink TBFs (BSN 0 after an uplink assignment), countdowns (CV below 15) and
the downlink's blocks by kind (data blocks: the PCU's LLC dummy commands or
LLC data, first sent or again, polled), and with --bins the new data
blocks per bin.
"""
import argparse
import bisect
import collections
import subprocess
import sys

BLOCK_STARTS = (0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47)
RRBP_OFFSETS = {0: (13,), 1: (17, 18), 2: (21, 22), 3: (26,)}


def block_start(fn):
    """The first frame of the radio block holding frame fn, or None (idle frames)."""
    m = fn % 52
    for s in reversed(BLOCK_STARTS):
        if s <= m:
            return fn - m + s if m - s < 4 else None
    return None


def next_block(fn):
    m = fn % 52
    i = BLOCK_STARTS.index(m)
    return fn - m + (BLOCK_STARTS[i + 1] if i + 1 < len(BLOCK_STARTS) else 52)


def polled_frame(fn, rrbp):
    for d in RRBP_OFFSETS[rrbp]:
        if (fn + d) % 52 in BLOCK_STARTS:
            return fn + d
    return None


def rows(pcap, ts):
    fields = ["gsmtap.uplink", "gsmtap.frame_nr", "gsm_rlcmac.usf", "gsm_rlcmac.rrbp", "gsm_rlcmac.s_p",
              "gsm_rlcmac.bsn", "gsm_rlcmac.ul.cv", "gsm_rlcmac.ul.tfi", "gsm_rlcmac.dl.tfi", "_ws.col.Info", "data"]
    cmd = ["tshark", "-n", "-r", pcap, "-Y", "gsmtap && gsmtap.ts == %d && (gsmtap.chan_type == 13 || gsmtap.chan_type == 11)" % ts,
           "-T", "fields", "-E", "separator=\t", "-E", "occurrence=f"]
    for f in fields:
        cmd += ["-e", f]
    out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        f = line.split("\t")
        if len(f) >= len(fields) and f[1].isdigit():
            yield f


def kind(info):
    """A short name of a block from tshark's summary ("data" for RLC data)."""
    info = info.strip()
    if " DATA: " in info:
        return "data"
    if "CTRL: " in info:
        name = info.split("CTRL: ", 1)[1].split(" [")[0].strip()
        return name.replace("Invalid Message Type", "invalid (a control block tshark cannot read)")
    return info[:40] or "?"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("air")
    p.add_argument("--ts", type=int, default=7)
    p.add_argument("--from", dest="lo", type=int, default=0)
    p.add_argument("--to", dest="hi", type=int, default=1 << 30)
    p.add_argument("--bins", type=int, default=0, help="block periods per bin of the data share (0: none)")
    p.add_argument("--show", default="", help="print the first frame of every period of the classes starting so")
    a = p.parse_args()

    up, down = {}, {}
    for r in rows(a.air, a.ts):
        fn = int(r[1])
        start = block_start(fn)
        if start is None:
            continue
        (up if r[0] == "1" else down).setdefault(start, r)
    if not up:
        print("no uplink blocks on TS %d" % a.ts)
        return 1
    # The PCU's LLC dummy command (UI, filled with 0x2B) in an idle downlink TBF.
    dummy = lambda r: len(r) > 10 and r[10].startswith("43c0012b")
    lo = max(a.lo, min(min(up), min(down) if down else 1 << 30))
    hi = min(a.hi, max(up))

    # What the downlink named each uplink block with: its USF and polls.
    usf_for, polled = {}, collections.defaultdict(list)
    for fn, r in down.items():
        if r[2].isdigit():
            usf_for[next_block(fn)] = int(r[2])
        if r[4] == "1" and r[3].isdigit() and "Invalid" not in r[9]:
            at = polled_frame(fn, int(r[3]))
            if at is not None:
                polled[at].append(kind(r[9]))

    count, why = collections.Counter(), collections.Counter()
    dl, dl_sent, dl_tfi = collections.Counter(), set(), None
    tbfs = countdowns = 0
    sent_bsn, last_tfi, last_fn, our_usf = set(), None, -1, None
    assignments = sorted(f for f, r in down.items() if kind(r[9]) == "PACKET_UPLINK_ASSIGNMENT")
    bins, b_data, b_all, b_from = [], 0, 0, 0
    fn = lo
    while block_start(fn) != fn:
        fn += 1
    last_cv = 15
    while fn <= hi:
        r = up.get(fn)
        named = ("poll " + "/".join(polled[fn])) if fn in polled else (
            "USF %d" % usf_for[fn] if fn in usf_for else "no DL block")
        if r is not None and kind(r[9]) == "data" and r[5].isdigit():
            bsn, tfi = int(r[5]), r[7]
            # A new TBF: another TFI, or BSN 0 after an uplink assignment since the last data block.
            i = bisect.bisect_right(assignments, last_fn)
            assigned = i < len(assignments) and assignments[i] < fn
            if tfi != last_tfi or (bsn == 0 and assigned):
                tbfs += 1
                sent_bsn = set()
                last_cv = 15
                our_usf = usf_for.get(fn)
            cv = int(r[6]) if r[6].isdigit() else 15
            if cv < 15 and last_cv == 15:
                countdowns += 1
            last_cv = 15 if cv == 15 else cv
            # BSNs run modulo 128: a BSN counts as new when not sent since it was last 64 behind.
            if bsn in sent_bsn:
                c = "data again"
            else:
                c = "data new"
                sent_bsn.add(bsn)
                sent_bsn.discard((bsn + 64) % 128)
            last_tfi, last_fn = tfi, fn
            b_data += c == "data new"
        elif r is not None:
            c = "control: " + kind(r[9])
        elif fn in polled:
            c = "idle, polled"
        elif fn in usf_for and our_usf is not None and usf_for[fn] == our_usf:
            c = "idle, USF ours"
        else:
            c = "idle, USF %s" % (usf_for[fn] if fn in usf_for else "-")
        count[c] += 1
        why[(c, named)] += 1
        if a.show and c.startswith(a.show):
            print("FN %d: %s (%s)" % (fn, c, named))
        b_all += 1
        if a.bins and b_all == 1:
            b_from = fn
        if a.bins and b_all == a.bins:
            bins.append("%d:%d" % (b_from, b_data))
            b_data = b_all = 0
        d = down.get(fn)
        if d is not None and kind(d[9]) == "data" and d[5].isdigit():
            bsn = int(d[5])
            if d[8] != dl_tfi:  # a new downlink TBF
                dl_sent, dl_tfi = set(), d[8]
            again = bsn in dl_sent
            dl_sent.add(bsn)
            dl_sent.discard((bsn + 64) % 128)
            dl["data (TFI %s), %s, %s%s" % (d[8], "LLC dummy" if dummy(d) else "LLC data",
                                           "again" if again else "first", ", polled" if d[4] == "1" else "")] += 1
        elif d is not None:
            dl[kind(d[9])] += 1
            if kind(d[9]) == "PACKET_DOWNLINK_ASSIGNMENT":
                dl_tfi = None
        fn = next_block(fn)

    total = sum(count.values())
    print("uplink block periods FN %d-%d on TS %d: %d" % (lo, hi, a.ts, total))
    for c, n in count.most_common():
        print("  %6d %5.1f %%  %s" % (n, 100.0 * n / total, c))
    print("what named them on the downlink:")
    for (c, named), n in sorted(why.items(), key=lambda x: (-count[x[0][0]], -x[1])):
        print("  %6d  %-40s %s" % (n, c, named))
    print("uplink TBFs %d, countdowns %d" % (tbfs, countdowns))
    print("downlink blocks in the same periods:")
    for k, n in dl.most_common():
        print("  %6d  %s" % (n, k))
    if bins:
        print("new data blocks per %d periods, by the bin's first frame: %s" % (a.bins, " ".join(bins)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
