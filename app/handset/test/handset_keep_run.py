#!/usr/bin/env python3
"""What the runner keeps beside the flash image across runs.

The SIM card (IMAGE.sim), judged by what the card answers the firmware
(--sim-pcap):

- a first run registers on the default cell and writes EF LOCI; the next run
  on the same image reads back what the first wrote; the same after a SIGKILL;
- --read-only leaves the card file as it was;
- --new-sim and another profile each make a new card and say why;
- a damaged or cut-short card file is refused with the file and the reason,
  exit 1, and stays as it was.

The real-time clock (IMAGE.rtc): taken from the host's clock at the first
start, then run on from where the handset left it; a damaged file refused.

usage: handset_keep_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner is missing."""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from runnerproc import RunnerProcess  # noqa: E402

SKIP = 77
EF_LOCI = b"\x6f\x7e"
PROFILE_LOCI = bytes.fromhex("FFFFFFFF00F110FFFE0001")
EPOCH_2007 = 1167609600


def clock(path):
    """(counter, host time) of a clock file."""
    with open(path) as f:
        word, version, counter, host = f.read().split()
    return int(counter), int(host)


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def apdus(pcap):
    """(header, data after the header without the status words) of each record."""
    with open(pcap, "rb") as f:
        b = f.read()
    at, out = 24, []
    while at + 16 <= len(b):
        n = struct.unpack_from("<I", b, at + 8)[0]
        frame = b[at + 16:at + 16 + n]
        at += 16 + n
        gsmtap = frame[14 + 20 + 8:]
        apdu = gsmtap[gsmtap[1] * 4:]
        out.append((apdu[:5], apdu[5:-2]))
    return out


def loci(pcap, ins):
    """EF LOCI's contents in each READ BINARY (ins 0xB0) or UPDATE BINARY (0xD6)."""
    selected, seen = None, []
    for header, data in apdus(pcap):
        if header[1] == 0xA4:
            selected = data[:2]
        elif header[1] == ins and selected == EF_LOCI:
            seen.append(data)
    return seen


def run(handset, d, extra, seconds=20):
    args = [handset, "--image", os.path.join(d, "h.img"), "--screen", "none", "--uart0", "none", "--fast",
            "--seconds", str(seconds)] + extra
    p = subprocess.run(args, capture_output=True, text=True, timeout=300)
    return p.returncode, p.stdout + p.stderr


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print("runner missing")
        sys.exit(SKIP)
    handset = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        card = os.path.join(d, "h.img.sim")
        pcap = lambda name: os.path.join(d, name + ".pcap")  # noqa: E731

        rc, out = run(handset, d, ["--sim-pcap", pcap("first")])
        if rc != 0 or "a new card from card-1001 (none was kept)" not in out:
            fail("first run: %d\n%s" % (rc, out))
        written = loci(pcap("first"), 0xD6)
        if not written or written[-1][4:] == PROFILE_LOCI[4:]:
            fail("the first run wrote no location to EF LOCI: %s" % written)
        rtc = os.path.join(d, "h.img.rtc")
        counter, host = clock(rtc)
        local = time.time() + time.localtime().tm_gmtoff - EPOCH_2007
        if "clock: from the host's clock" not in out or not 15 <= counter - (local - (time.time() - host)) <= 30:
            fail("first clock %d, host's local time %d\n%s" % (counter, local, out))
        time.sleep(1.1)
        rc, out = run(handset, d, ["--sim-pcap", pcap("second")], seconds=5)
        if rc != 0 or "h.img.sim as kept" not in out:
            fail("second run: %d\n%s" % (rc, out))
        again, host_again = clock(rtc)
        if "clock: the handset's own" not in out or not 5 + 1 <= again - counter <= 5 + (host_again - host) + 2:
            fail("second clock %d after %d\n%s" % (again, counter, out))
        read = loci(pcap("second"), 0xB0)
        if not read or read[0] != written[-1]:
            fail("EF LOCI read back %s, written %s" % (read, written[-1]))

        with open(card, "rb") as f:
            kept = f.read()
        rc, out = run(handset, d, ["--read-only"], seconds=20)
        with open(card, "rb") as f:
            if rc != 0 or "(read-only: never written)" not in out or f.read() != kept:
                fail("--read-only: %d\n%s" % (rc, out))

        rc, out = run(handset, d, ["--new-sim", "--sim-pcap", pcap("new")], seconds=5)
        if rc != 0 or "a new card from card-1001 (--new-sim)" not in out or loci(pcap("new"), 0xB0)[:1] != [PROFILE_LOCI]:
            fail("--new-sim: %d\n%s" % (rc, out))
        rc, out = run(handset, d, ["--sim", "card-1002"], seconds=1)
        if rc != 0 or "a new card from card-1002 (the kept one was made from another profile)" not in out:
            fail("another profile: %d\n%s" % (rc, out))

        # A power cut after the registration: the location is on the card.
        os.remove(card)
        r = RunnerProcess([handset, "--image", os.path.join(d, "h.img"), "--screen", "none", "--uart0", "none",
                           "--fast"])
        if r.wait_line(r"registration state 1\b|registration state 2\b", 120) is None:
            r.proc.kill()
            fail("no registration before the cut:\n" + "\n".join(x for x in r.lines if x))
        r.proc.send_signal(signal.SIGKILL)
        r.proc.wait()
        rc, out = run(handset, d, ["--sim-pcap", pcap("cut")], seconds=5)
        read = loci(pcap("cut"), 0xB0)
        if rc != 0 or "as kept" not in out or not read or read[0][4:] == PROFILE_LOCI[4:]:
            fail("after a SIGKILL: %d %s\n%s" % (rc, read, out))

        with open(card, "rb") as f:
            good = f.read()
        for damage, reason in ((lambda b: b[:100] + bytes([b[100] ^ 1]) + b[101:], "check sum wrong"),
                               (lambda b: b[:40], "cut short"), (lambda b: b"#" + b[1:], "not a card file")):
            with open(card, "wb") as f:
                f.write(damage(good))
            rc, out = run(handset, d, [], seconds=1)
            with open(card, "rb") as f:
                if rc != 1 or "SIM card %s: %s" % (card, reason) not in out or f.read() != damage(good):
                    fail("damaged card (%s): %d\n%s" % (reason, rc, out))
        for text, reason in (("rtc 1 12\n", "not two numbers"), ("rtc 1 12 13\n" + "#" * 200, "longer than")):
            with open(rtc, "w") as f:
                f.write(text)
            rc, out = run(handset, d, ["--new-sim"], seconds=1)
            if rc != 1 or "clock %s: %s" % (rtc, reason) not in out:
                fail("damaged clock (%s): %d\n%s" % (reason, rc, out))
    print("PASS")


if __name__ == "__main__":
    main()
