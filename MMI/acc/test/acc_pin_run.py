#!/usr/bin/env python3
"""The start-up PIN through the runner (fast clock): a card with CHV1 "1234"
enabled (the runner's default card, CHV1 switched on). Without keys the
handset asks the card for nothing and never registers; with a key script
(a wrong PIN, then 1234 and OK on the PIN prompt) the SIM capture holds one
VERIFY CHV refused with 98 04 and one accepted with 90 00, the codes written
as FF, and the handset registers after it. tshark reads the capture.

usage: acc_pin_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner or
tshark is missing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
PROFILE_SOURCE = os.path.join(HERE, "..", "..", "..", "HOST", "sim", "hsim41profiletab.cpp")
KEYS = """# a wrong PIN, then the right one
3 1
+0.3 1
+0.3 1
+0.3 1
+0.3 LSK
8 1
+0.3 2
+0.3 3
+0.3 4
+0.3 LSK
"""


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def chv1_card(path):
    src = open(PROFILE_SOURCE).read()
    text = src[src.index('R"(') + 3:src.index(')";')]
    if 'chv1 "1234" disabled' not in text:
        fail("the default card's CHV1 line changed")
    with open(path, "w") as f:
        f.write(text.replace('chv1 "1234" disabled', 'chv1 "1234"'))


def run(binary, workdir, name, seconds, keys=None):
    pcap = os.path.join(workdir, name + ".pcap")
    args = [binary, "--image", os.path.join(workdir, name + ".img"), "--uart0", "none", "--screen", "none",
            "--fast", "--seconds", str(seconds), "--sim", os.path.join(workdir, "chv1.sim"), "--sim-pcap", pcap]
    if keys:
        path = os.path.join(workdir, name + ".keys")
        with open(path, "w") as f:
            f.write(keys)
        args += ["--keys", path]
    out = subprocess.run(args, capture_output=True, text=True, timeout=300)
    if out.returncode != 0:
        fail("runner exit %d: %s" % (out.returncode, out.stdout + out.stderr))
    return out.stdout, pcap


def verifies(pcap):
    """[SW, malformed] of each VERIFY CHV record, and the records' bytes."""
    display = ["-n", "-r", pcap, "-Y", "gsm_sim.apdu.ins == 0x20"]
    out = subprocess.run(["tshark"] + display + ["-T", "fields", "-E", "separator=\t", "-e", "gsm_sim.apdu.sw",
                                                 "-e", "_ws.malformed"],
                         capture_output=True, text=True, timeout=120).stdout
    rows = [line.split("\t") for line in out.splitlines() if line.strip()]
    dump = subprocess.run(["tshark"] + display + ["-x"], capture_output=True, text=True, timeout=120).stdout
    frames, cur = [], []
    for line in dump.splitlines():
        m = re.match(r"^[0-9a-f]{4}  ((?:[0-9a-f]{2} ){1,16})", line)
        if m:
            cur += m.group(1).split()
        elif cur:
            frames.append(" ".join(cur))
            cur = []
    if cur:
        frames.append(" ".join(cur))
    return rows, frames


def main():
    if len(sys.argv) < 2 or not os.path.exists(sys.argv[1]):
        print("SKIP: no runner")
        return SKIP
    if shutil.which("tshark") is None:
        print("SKIP: no tshark")
        return SKIP
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as workdir:
        chv1_card(os.path.join(workdir, "chv1.sim"))

        out, pcap = run(binary, workdir, "nokeys", 20)
        if "registration state 2" in out:
            fail("registered without the PIN:\n" + out)
        rows, _ = verifies(pcap)
        if rows:
            fail("a VERIFY CHV without keys: %s" % rows)

        out, pcap = run(binary, workdir, "keys", 30, KEYS)
        reg = re.search(r"registration state 2, .* ([0-9.]+) s virtual", out)
        if not reg:
            fail("not registered after the PIN:\n" + out)
        rows, frames = verifies(pcap)
        sws = [r[0] for r in rows]
        if sws != ["0x9804", "0x9000"]:
            fail("VERIFY CHV status words %s, expected a refused then an accepted code" % sws)
        if any(len(r) > 2 and r[2] for r in rows):
            fail("a malformed VERIFY CHV record")
        # The 8 code bytes after the header (A0 20 00 01 08) are FF.
        for f in frames:
            if "a0 20 00 01 08 " + " ".join(["ff"] * 8) not in f or "31 32 33 34" in f:
                fail("a PIN in the capture: " + f)
        print("PIN by keys: VERIFY CHV %s; registered at %s s virtual" % (", ".join(sws), reg.group(1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
