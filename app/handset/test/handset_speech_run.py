#!/usr/bin/env python3
"""Speech both ways on the test network, by keys: two runners in the network's
namespace (started by its CTest fixture, which sets NETLAB_*), A on the card of
1001 with `--mic tone:1000`, B on the card of 1002 with `--mic tone:440`. A types
1002 and SEND, B answers with SEND, the call is held, A ends it with END.
Then, from what a person and the network see:

- each earpiece file holds the far end's tone (Goertzel, 20 ms windows) for at
  least 95 % of the connected time (from the CONNECT to the DISCONNECT in that
  handset's air capture);
- each air capture has full-rate voice frames both ways over the connected
  time, no gap over 1 s.

      handset_speech_run.py HANDSET [--hold S]     (default CALLLAB_HOLD_S or 150)

CALLLAB_HOLD_S=600 gives the 10-minute form.
"""
import argparse
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import wave

from runnerproc import TtyRunner

SKIP = 77
TONE_A, TONE_B = 1000, 440
VOICE_F = "0x10"
CC_CONNECT, CC_DISCONNECT = "0x07", "0x25"


def tshark(pcap, display, *fields):
    cmd = ["tshark", "-n", "-r", pcap, "-Y", display, "-T", "fields", "-E", "separator=\t"]
    for f in fields:
        cmd += ["-e", f]
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=300).stdout
    return [line.split("\t") for line in out.splitlines() if line.strip()]


def goertzel_share(x, hz):
    """The share of the window's energy at hz (8 kHz samples)."""
    k = 2 * math.cos(2 * math.pi * hz / 8000.0)
    a = b = e = 0.0
    for v in x:
        a, b = v + k * a - b, a
        e += v * v
    p = a * a + b * b - k * a * b
    return 2 * p / (len(x) * e) if e > 0 else 0.0


def read_wav(path):
    with wave.open(path, "rb") as w:
        if w.getframerate() != 8000 or w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise ValueError("%s: not 8 kHz mono 16-bit" % path)
        raw = w.readframes(w.getnframes())
    return struct.unpack("<%dh" % (len(raw) // 2), raw)


def tone_share(samples, start, end, hz):
    """Of the 20 ms windows in [start, end) s, the share that carry hz: most of
    their energy at hz, above -40 dBFS."""
    n, good = 0, 0
    for i in range(int(start * 8000), int(end * 8000) - 160, 160):
        w = samples[i:i + 160]
        n += 1
        if len(w) < 160:
            continue
        rms = math.sqrt(sum(v * v for v in w) / 160)
        if rms > 327 and goertzel_share(w, hz) > 0.5:
            good += 1
    return good / n if n else 0.0


def connected(pcap, ours_up):
    """Connected time (s, s) by the air capture: the CONNECT (uplink for the
    answering side) to the first DISCONNECT."""
    rows = tshark(pcap, "gsm_a.dtap.msg_cc_type", "frame.time_epoch", "gsmtap.uplink", "gsm_a.dtap.msg_cc_type")
    start = next((float(t) for t, up, m in rows if m == CC_CONNECT and up == ("1" if ours_up else "0")), None)
    end = next((float(t) for t, up, m in rows if m == CC_DISCONNECT and start is not None and float(t) > start), None)
    return start, end


def voice_gaps(pcap, start, end):
    """Frames and the longest gap (s) of the voice frames each way within [start, end]."""
    rows = tshark(pcap, "gsmtap.chan_type == %s" % VOICE_F, "frame.time_epoch", "gsmtap.uplink")
    out = {}
    for way in ("0", "1"):
        t = [float(a) for a, up in rows if up == way and start <= float(a) <= end]
        edges = [start] + t + [end]
        out[way] = (len(t), max(b - a for a, b in zip(edges, edges[1:])))
    return out


def type_keys(runner, keys):
    """Keys at a person's pace: a key, then 0.6 s."""
    for k in keys:
        runner.key(k)
        time.sleep(0.6)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("handset")
    ap.add_argument("--hold", type=int, default=int(os.environ.get("CALLLAB_HOLD_S", "150")))
    a = ap.parse_args()
    if not shutil.which("tshark"):
        print("SKIPPED: tshark not installed")
        return SKIP
    if "NETLAB_DIR" not in os.environ:
        print("NETLAB_* not set: run through the network's fixture")
        return 1
    d = tempfile.mkdtemp(prefix="handset-speech-", dir=os.environ["NETLAB_DIR"])
    group = "%s:%s" % (os.environ["NETLAB_DL_GROUP"], os.environ["NETLAB_GSMTAP_PORT"])

    def runner(name, card, imei, tone):
        p = os.path.join(d, name)
        return TtyRunner([a.handset, "--uart0", "none", "--screen", p + "-screen.png", "--image", p + ".img",
                          "--sim", card, "--imei", imei, "--virtual-um", group, "--gsmtap-pcap", p + "-air.pcap",
                          "--mic", "tone:%d" % tone, "--earpiece", p + "-ear.wav"])

    ra = runner("a", "card-1001", "00101000000001", TONE_A)
    rb = runner("b", "card-1002", "00101000000002", TONE_B)
    problems = []
    try:
        for name, r in (("A", ra), ("B", rb)):
            if r.wait_line(r"^network: registration state \d+, MCC 001 MNC 01", 180) is None:
                problems.append("%s did not register: %s" % (name, " | ".join(l for l in r.lines[-8:] if l)))
        if not problems:
            time.sleep(5)  # a look at the idle screen
            type_keys(ra, [b"1", b"0", b"0", b"2"])
            ra.key(b"s")  # SEND
            time.sleep(12)  # B rings
            rb.key(b"s")  # B answers
            time.sleep(a.hold)
            # END; the display went dark in the hold, so the first key may only light it.
            ra.key(b"e")
            time.sleep(1.5)
            ra.key(b"e")
            time.sleep(8)
    finally:
        rb.stop()
        ra.stop()
    out = {}
    for name, ours_up, far_tone in (("a", False, TONE_B), ("b", True, TONE_A)):
        pcap = os.path.join(d, name + "-air.pcap")
        start, end = connected(pcap, ours_up)
        if start is None or end is None:
            problems.append("%s: no CONNECT and DISCONNECT in the air capture (%s, %s)" % (name, start, end))
            continue
        try:
            ear = read_wav(os.path.join(d, name + "-ear.wav"))
        except (OSError, ValueError, wave.Error) as e:
            problems.append("%s: earpiece file: %s" % (name, e))
            continue
        # The capture's clock is the run's virtual one, which the earpiece keeps too.
        share = tone_share(ear, start, end, far_tone)
        gaps = voice_gaps(pcap, start, end)
        out[name] = (end - start, share, gaps)
        print("%s: connected %.1f s, %d Hz in the earpiece %.1f %% of it; voice frames down %d (longest gap "
              "%.2f s), up %d (%.2f s)" % (name, end - start, far_tone, 100 * share, gaps["0"][0], gaps["0"][1],
                                           gaps["1"][0], gaps["1"][1]))
        if end - start < a.hold * 0.8:
            problems.append("%s: connected only %.1f s" % (name, end - start))
        if share < 0.95:
            problems.append("%s: the far tone %d Hz in only %.1f %% of the connected time" % (name, far_tone, 100 * share))
        for way, (n, gap) in gaps.items():
            if gap > 1.0:
                problems.append("%s: voice frames %s: %d, a gap of %.2f s" % (name, "up" if way == "1" else "down", n, gap))
    for p in problems:
        print("FAILED: " + p)
    if problems:
        print("files kept in " + d)
        for name, r in (("A", ra), ("B", rb)):
            print("--- %s's lines" % name)
            print("\n".join(l for l in r.lines if l))
        return 1
    shutil.rmtree(d)
    return 0


if __name__ == "__main__":
    sys.exit(main())
