#!/usr/bin/env python3
"""A scripted station on the virtual air interface (run inside the network's namespace).

    vum.py rach [--ra 0x0a] [--tries 3]   access burst on a RACH frame of TS0; exits 0 when
                                          an IMMEDIATE ASSIGNMENT answers its request reference
    vum.py listen [--seconds 5] [--all]   prints downlink blocks (idle fill left out unless --all)
"""
import argparse
import sys
import time

import gsmtap

ANSWER_LIMIT = 2.0  # the assignment comes in the next CCCH blocks, some 50 ms later
CLOCK_LIMIT = 3.0   # a first downlink block arrives within this


def idle_fill(b):
    """System information, L2 fill frames and empty paging."""
    if b.sub_type == gsmtap.BCCH:
        return True
    if b.sub_type in (gsmtap.CCCH, gsmtap.AGCH, gsmtap.PCH):
        p = b.payload
        return p[:3] == b"\x03\x03\x01" or p[1:6] == b"\x06\x21\x00\x01\xf0"
    return False


def immediate_assignment(b):
    """(request reference, channel description) of an IMMEDIATE ASSIGNMENT block, or None."""
    p = b.payload
    if b.sub_type not in (gsmtap.CCCH, gsmtap.AGCH, gsmtap.PCH) or len(p) < 10 \
            or gsmtap.rr_type(p) != gsmtap.MT_IMM_ASS:
        return None
    return bytes(p[7:10]), bytes(p[4:7])


def describe_channel(cd):
    """Channel Description: channel type and TDMA offset, TN, TSC, ARFCN (no hopping)."""
    ctype, tn, tsc = cd[0] >> 3, cd[0] & 7, cd[1] >> 5
    if ctype & 0x1C == 0x04:
        kind = "SDCCH/4 sub %d" % (ctype & 0x03)
    elif ctype & 0x1E == 0x02:
        kind = "TCH/H sub %d" % (ctype & 0x01)
    elif ctype & 0x18 == 0x08:
        kind = "SDCCH/8 sub %d" % (ctype & 0x07)
    elif ctype == 0x01:
        kind = "TCH/F"
    else:
        kind = "channel type %#x" % ctype
    arfcn = ((cd[1] & 0x03) << 8) | cd[2]
    return "%s TN %d TSC %d ARFCN %d" % (kind, tn, tsc, arfcn)


def cmd_rach(a):
    dl, ul = gsmtap.open_downlink(), gsmtap.open_uplink()
    clock = gsmtap.receive(dl, time.monotonic() + CLOCK_LIMIT)
    if clock is None:
        print("no downlink within %.0f s" % CLOCK_LIMIT)
        return 1
    fn = clock.fn
    for attempt in range(1, a.tries + 1):
        fn = gsmtap.next_rach_fn(fn)
        ref = gsmtap.request_reference(a.ra, fn)
        gsmtap.send(ul, gsmtap.header(0, fn, gsmtap.RACH), bytes([a.ra]))
        print("RACH ra=%#04x fn=%d (fn%%51=%d) request reference %s" % (a.ra, fn, fn % 51, ref.hex(" ")))
        end = time.monotonic() + ANSWER_LIMIT
        while True:
            b = gsmtap.receive(dl, end)
            if b is None:
                break
            fn = max(fn, b.fn)
            ia = immediate_assignment(b)
            if ia is None:
                continue
            print("IMMEDIATE ASSIGNMENT fn=%d request reference %s: %s" % (b.fn, ia[0].hex(" "),
                                                                         describe_channel(ia[1])))
            if ia[0] == ref:
                return 0
        print("attempt %d: no IMMEDIATE ASSIGNMENT for it within %.0f s" % (attempt, ANSWER_LIMIT))
    return 1


def cmd_listen(a):
    dl = gsmtap.open_downlink()
    end = time.monotonic() + a.seconds
    while True:
        b = gsmtap.receive(dl, end)
        if b is None:
            return 0
        if a.all or not idle_fill(b):
            print(b, flush=True)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)
    p = sub.add_parser("rach")
    p.add_argument("--ra", type=lambda s: int(s, 0), default=0x0A)
    p.add_argument("--tries", type=int, default=3)
    p.set_defaults(fn=cmd_rach)
    p = sub.add_parser("listen")
    p.add_argument("--seconds", type=float, default=5.0)
    p.add_argument("--all", action="store_true")
    p.set_defaults(fn=cmd_listen)
    a = ap.parse_args(argv)
    if a.command == "rach" and not 0 <= a.ra <= 0xFF:
        ap.error("--ra is one octet")
    return a.fn(a)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
