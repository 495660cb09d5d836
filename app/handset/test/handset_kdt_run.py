#!/usr/bin/env python3
"""The runner with a test card: the keypad test console starts and a key
script walks page 0 and, through OK (which the keypad lacks; the runner
hands it over as the keyboard driver's), page 1. A normal card with the
same patterns stored starts no console. The console's pages as the runner's
--screen pictures, pixel for pixel the handset test's golden pictures: the
idle page, the TX burst at channel 62 level 5, the power measurement, the
General Defense list and, with another version pair, MAT IS UNAVAILABLE.

    handset_kdt_run.py path/to/handset GOLDEN_DIR
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

PATTERNS = "810000820000830000840000"  # the second: 82 00 00, the keypad console
KEYS = """30 8   # a page-0 test
+2 #    # another
+4 #    # the same key again: the idle page
+2 OK   # the page selection
+1 1
+1 OK   # page 1
+1 7    # the TX burst
+2 9    # the power measurement
"""


# Page 1 from OK, "1", OK; the TX burst (7) with its level down five times
# (10 to 5) and its channel up seven times (55 to 62). The keys come before
# the panel's light goes off: a dark panel takes no arrow keys.
TX = """3 OK
+0.6 1
+0.6 OK
+0.6 7
""" + "+0.6 DOWN\n" * 5 + "+0.6 END\n" * 7
RX = TX + "+1 9    # the power measurement\n"
DEFENSES = RX + "+3 1\n+1 #    # the General Defense list\n"
SCREENS = [  # golden, keys, virtual seconds, more options
    ("kdt_idle", "3 8\n+2 #\n+2 #\n", 10, []),
    ("kdt_txburst", TX, 14, []),
    ("kdt_rxpower", RX, 15, []),
    ("kdt_defenses", DEFENSES, 19, []),
    ("kdt_unavailable", "3 5\n", 6, ["--test-pages-version", "120107a2"]),
]


def pixels(path):
    """The rows of an 8-bit RGB PNG, unfiltered."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("%s: not a PNG" % path)
    pos, idat, width, height = 8, b"", 0, 0
    while pos + 8 <= len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2 or body[12] != 0:
                sys.exit("%s: not 8-bit RGB without interlace" % path)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def uplink_bursts(path):
    """(ARFCN, timeslot, frame) of each GSMTAP uplink burst record (type 3)."""
    data, out, pos = open(path, "rb").read(), [], 24
    while pos + 16 <= len(data):
        n = struct.unpack("<I", data[pos + 8:pos + 12])[0]
        g = data[pos + 16 + 14 + 20 + 8:pos + 16 + n]
        if len(g) >= 16 and g[0] == 2 and g[2] == 3:
            arfcn = g[4] << 8 | g[5]
            if arfcn & 0x4000:
                out.append((arfcn & 0x3FF, g[3], struct.unpack(">I", g[8:12])[0]))
        pos += 16 + n
    return out


def run(handset, directory, sim, keys, seconds=50, screen="none", more=(), image=None):
    script = os.path.join(directory, "keys.txt")
    with open(script, "w") as f:
        f.write(keys)
    cmd = [handset, "--fast", "--seconds", str(seconds), "--uart0", "none", "--screen", screen,
           "--image", image or os.path.join(directory, sim + ".img"), "--sim", sim,
           "--test-sim-patterns", PATTERNS, "--keys", script] + list(more)
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
    if out.returncode != 0:
        sys.exit("runner failed (%d): %s" % (out.returncode, out.stderr))
    return out.stdout


def check_bursts(pcap):
    """The TX burst's bursts: uplink, normal bursts, every frame, at channel 55
    first, 62 after the channel keys (END, 1 s of frames at the run's end)."""
    bursts = uplink_bursts(pcap)
    last = [b for b in bursts if b[0] == 62]
    print("GSMTAP uplink bursts: %d, at channel 62: %d" % (len(bursts), len(last)))
    if not bursts or bursts[0][0] != 55 or {a for a, _, _ in bursts} - {55, 56, 57, 58, 59, 60, 61, 62}:
        sys.exit("bursts at channels %s" % sorted({a for a, _, _ in bursts}))
    frames = [f for _, _, f in last]
    if len(frames) < 200 or any(b - a != 1 for a, b in zip(frames, frames[1:])):
        sys.exit("channel 62: %d bursts, not one a frame" % len(frames))
    if shutil.which("tshark"):
        out = subprocess.run(["tshark", "-r", pcap, "-Y", "gsmtap.type == 3 && gsmtap.uplink == 1 && "
                              "gsmtap.burst_type == 6 && gsmtap.arfcn == 62", "-T", "fields", "-e", "gsmtap.frame_nr"],
                             capture_output=True, text=True, timeout=60).stdout.split()
        print("tshark: %d normal bursts uplink at ARFCN 62" % len(out))
        if [int(f) for f in out] != frames:
            sys.exit("tshark reads other bursts at 62")


def main():
    handset, golden = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as d:
        out = run(handset, d, "card-test", KEYS)
        if "keypad test console: started (mode 253)" not in out:
            sys.exit("no console on the test card:\n" + out)
        tests = [(int(p), int(t)) for p, t in re.findall(r"keypad test console: page (\d+) test (\d+)", out)]
        print("tests run (page, test):", tests)
        # Page 0: two tests, then the idle page (29) for the same key twice.
        want0 = [(0, 7), (0, 19), (0, 29)]
        if tests[:3] != want0:
            sys.exit("page 0 walk %s, wanted %s first" % (tests, want0))
        # OK, 1, OK selects page 1; its keys 7 and 9 run their tests there.
        page1 = [t for p, t in tests[3:] if p == 1]
        if page1[-2:] != [6, 8]:
            sys.exit("page 1 walk %s, wanted tests 6 and 8 last" % tests)
        normal = run(handset, d, "card-1001", KEYS)
        if "keypad test console" in normal:
            sys.exit("a console on the normal card:\n" + normal)
        for name, keys, seconds, more in SCREENS:
            shot = os.path.join(d, name + ".png")
            if name == "kdt_txburst":  # its bursts on the GSMTAP copy too
                more = more + ["--gsmtap-pcap", os.path.join(d, "tx.pcap")]
            run(handset, d, "card-test", keys, seconds, shot, more, os.path.join(d, name + ".img"))
            got, want = pixels(shot), pixels(os.path.join(golden, name + ".png"))
            if got[:2] != want[:2]:
                sys.exit("%s: %dx%d, golden %dx%d" % (name, got[0], got[1], want[0], want[1]))
            differ = sum(1 for a, b in zip(got[2], want[2]) for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
            print("%s: %d pixels differ from the golden picture" % (name, differ))
            if differ:
                sys.exit("%s: the runner's screen is not the golden picture (kept as %s)" % (name, shot))
        check_bursts(os.path.join(d, "tx.pcap"))
    print("ok")


if __name__ == "__main__":
    main()
