#!/usr/bin/env python3
"""Bidirectional class table of the text-entry modules.

The table gives the class of every 16-bit character as the Unicode 3.1
character database gives it (its bidirectional category), every code point
that the data does not list being L, and 16 combining marks (OVERRIDES
below) being PDF. The data is kept in this folder as bidi31.txt, one
"first..last;class" line per run of code points listed by the 3.1 data.

Modes:
  bidigen.py [--data bidi31.txt] [--out FILE]
      Writes the C++ table (default: the module's generated source).
  bidigen.py --extract [--out bidi31.txt]
      Rebuilds bidi31.txt: the Unicode 3.2 database built into Python
      (unicodedata.ucd_3_2_0) less the code points added in 3.2
      (DerivedAge.txt of Debian's unicode-data) and with the classes that
      3.2 changed set back to their 3.1 values (REVERT_32).
  bidigen.py --check DUMP [--changes bidi-changes.txt]
      Compares a dump of the firmware's table (65,536 class bytes in the
      module's numbering) with unicodedata.bidirectional() of this Python
      for every code point assigned in Unicode 3.1. Expected differences:
      the overrides, code points without an entry (noncharacters) and the
      reviewed list of classes changed after 3.1 (bidi-changes.txt); code
      points not assigned in 3.1 must be L. Exit 0 when nothing else
      differs, 1 otherwise, 77 when DerivedAge.txt is missing.
  bidigen.py --changes [--out bidi-changes.txt]
      Writes the list of classes changed after 3.1 as this Python sees
      them, for review.
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(HERE, "bidi31.txt")
CHANGES = os.path.join(HERE, "bidi-changes.txt")
OUT = os.path.join(ROOT, "MMI", "textentry", "bidi", "bid1classtab.cpp")
AGE = "/usr/share/unicode/DerivedAge.txt"

# The module's class numbering.
CLASSES = ["ON", "L", "R", "AN", "EN", "AL", "NSM", "CS", "ES", "ET", "BN", "S", "WS", "B",
           "RLO", "RLE", "LRO", "LRE", "PDF", "RLM", "LRM"]
NUMBER = {c: i for i, c in enumerate(CLASSES)}

# Marks that the input modules treat as PDF (Vietnamese tones, Thai marks).
OVERRIDES = {c: "PDF" for c in [0x0300, 0x0301, 0x0303, 0x0309, 0x0323, 0x0340, 0x0341, 0x0E3A]
             + list(range(0x0E47, 0x0E4F))}

# Classes that Unicode 3.2 changed, at their 3.1 values.
REVERT_32 = {0x06DD: "NSM", 0x180B: "BN", 0x180C: "BN", 0x180D: "BN"}


def read_age(path=AGE):
    """Code point -> (major, minor) of the version that assigned it (BMP)."""
    age = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            span, version = [x.strip() for x in line.split(";")]
            lo, _, hi = span.partition("..")
            lo = int(lo, 16)
            hi = int(hi, 16) if hi else lo
            v = tuple(int(x) for x in version.split("."))
            for c in range(lo, min(hi, 0xFFFF) + 1):
                age[c] = v
    return age


def read_data(path=DATA):
    classes = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            span, cls = [x.strip() for x in line.split(";")]
            if cls not in NUMBER:
                sys.exit(f"{path}: unknown class {cls}")
            lo, _, hi = span.partition("..")
            lo = int(lo, 16)
            hi = int(hi, 16) if hi else lo
            for c in range(lo, hi + 1):
                classes[c] = cls
    return classes


def table(classes):
    """Class number of every 16-bit value."""
    t = [NUMBER["L"]] * 0x10000
    for c, cls in classes.items():
        t[c] = NUMBER[cls]
    for c, cls in OVERRIDES.items():
        t[c] = NUMBER[cls]
    return t


def runs(values):
    """(first, last, value) runs of equal values, skipping None."""
    out = []
    for c, v in enumerate(values):
        if v is None:
            continue
        if out and out[-1][1] == c - 1 and out[-1][2] == v:
            out[-1][1] = c
        else:
            out.append([c, c, v])
    return out


def extract(out):
    import unicodedata
    ucd = unicodedata.ucd_3_2_0
    age = read_age()
    values = [None] * 0x10000
    for c in range(0x10000):
        if age.get(c, (99, 0)) > (3, 1):
            continue
        cls = REVERT_32.get(c, ucd.bidirectional(chr(c)))
        if cls:
            values[c] = cls
    with open(out, "w", encoding="utf-8") as f:
        f.write("# Bidirectional categories of the Unicode 3.1 character database, BMP:\n"
                "# first..last;class for each run of listed code points (unlisted: none).\n"
                "# Written by bidigen.py --extract.\n")
        for lo, hi, v in runs(values):
            f.write(f"{lo:04X};{v}\n" if lo == hi else f"{lo:04X}..{hi:04X};{v}\n")


def write_cpp(t, out):
    blocks, index = [], []
    for b in range(256):
        block = tuple(t[b * 256:(b + 1) * 256])
        if block not in blocks:
            blocks.append(block)
        index.append(blocks.index(block))
    lines = ["// Generated by tools/bidigen/bidigen.py from tools/bidigen/bidi31.txt: do not edit.",
             "// Class of every 16-bit character: a block of 256 classes per high byte.",
             '#include "bid0int.h"', "",
             f"const u8 a_bid_ClassBlock[256] = {{"]
    for i in range(0, 256, 16):
        lines.append("    " + " ".join(f"{x}," for x in index[i:i + 16]))
    lines += ["};", "", f"const u8 a_bid_Classes[{len(blocks)}][256] = {{"]
    for block in blocks:
        lines.append("    {")
        for i in range(0, 256, 32):
            lines.append("        " + " ".join(f"{x}," for x in block[i:i + 32]))
        lines.append("    },")
    lines += ["};", f"const u16 BID_NB_CLASS_BLOCKS = {len(blocks)};", ""]
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def current_changes():
    """(code point, 3.1 class, this Python's class) of assigned 3.1 code points."""
    import unicodedata
    age = read_age()
    t = table(read_data())
    out = []
    for c in range(0x10000):
        if age.get(c, (99, 0)) > (3, 1) or c in OVERRIDES:
            continue
        now = unicodedata.bidirectional(chr(c))
        if now and now != CLASSES[t[c]]:
            out.append((c, CLASSES[t[c]], now))
    return out


def check(dump, changes_path):
    import unicodedata
    if not os.path.exists(AGE):
        print(f"skipped: {AGE} missing (Debian package unicode-data)")
        return 77
    with open(dump, "rb") as f:
        got = f.read()
    if len(got) != 0x10000:
        print(f"{dump}: {len(got)} bytes, not 65536")
        return 1
    allowed = {}
    with open(changes_path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                span, old, new = [x.strip() for x in line.split(";")]
                lo, _, hi = span.partition("..")
                for c in range(int(lo, 16), int(hi or lo, 16) + 1):
                    allowed[c] = (old, new)
    age = read_age()
    bad = []
    compared = 0
    for c in range(0x10000):
        ours = CLASSES[got[c]] if got[c] < len(CLASSES) else f"#{got[c]}"
        if age.get(c, (99, 0)) > (3, 1):
            if ours != "L":
                bad.append(f"U+{c:04X}: {ours}, not L (not assigned in 3.1)")
            continue
        if c in OVERRIDES:
            if ours != OVERRIDES[c]:
                bad.append(f"U+{c:04X}: {ours}, not {OVERRIDES[c]}")
            continue
        now = unicodedata.bidirectional(chr(c))
        compared += 1
        if ours == now or (not now and ours == "L") or allowed.get(c) == (ours, now):
            continue
        bad.append(f"U+{c:04X}: ours {ours}, Python {unicodedata.unidata_version} {now}")
    for b in bad[:50]:
        print(b)
    print(f"{compared} code points compared with Unicode {unicodedata.unidata_version}, {len(bad)} unexpected")
    return 1 if bad else 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--data", default=DATA, help="class data (default: bidi31.txt here)")
    p.add_argument("--out", help="file to write")
    p.add_argument("--extract", action="store_true", help="rebuild the class data")
    p.add_argument("--check", metavar="DUMP", help="compare a dump of the table with Python's database")
    p.add_argument("--changes", nargs="?", const=True, default=None, metavar="FILE",
                   help="with --check: the reviewed list (default bidi-changes.txt); alone: write it")
    a = p.parse_args()
    if a.extract:
        extract(a.out or DATA)
    elif a.check:
        return check(a.check, a.changes if isinstance(a.changes, str) else CHANGES)
    elif a.changes is not None:
        with open(a.out or CHANGES, "w", encoding="utf-8") as f:
            f.write("# Bidirectional classes changed after Unicode 3.1, as reviewed:\n"
                    "# first..last;class in 3.1;class now\n")
            for lo, hi, (old, new) in runs(_by_code(current_changes())):
                f.write(f"{lo:04X};{old};{new}\n" if lo == hi else f"{lo:04X}..{hi:04X};{old};{new}\n")
    else:
        write_cpp(table(read_data(a.data)), a.out or OUT)
    return 0


def _by_code(changes):
    values = [None] * 0x10000
    for c, old, new in changes:
        values[c] = (old, new)
    return values


if __name__ == "__main__":
    sys.exit(main())
