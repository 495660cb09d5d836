#!/usr/bin/python3
"""Checks the glue's Latin tables with Python's unicodedata and codecs:
the combining marks of U+0300-U+036F are those with a non-zero combining
class, and the multi-tap letters of each key, read from the table's code
points with the UTF-16 codec, are the letters typed here (each letter of
keys 2-9 a lower or upper case letter as its table says). Exit 1 on a
difference."""
import re
import sys
import unicodedata
from pathlib import Path

TABLE = Path(__file__).resolve().parent.parent / "MMI/textentry/t9/t9_4keytab.cpp"
ROW = re.compile(r"\{0x([0-9A-F]{4}), nullptr, 0x([0-9A-F]{4}), 0, 0, (\d+), (\d+)\}")

LETTERS = {
    "LatinLowerTable": {
        1: ".,?!1-'@:", 2: "abc2àäæåç", 3: "def3éè", 4: "ghi4ì", 5: "jkl5",
        6: "mno6ñòöø", 7: "pqrs7ß", 8: "tuv8ùü", 9: "wxyz9", 10: "0+()&_$",
    },
    "LatinUpperTable": {
        1: ':;¿¡1="/', 2: "ABC2ÄÆÅΓ", 3: "DEF3ÉΔ", 4: "GHI4Θ", 5: "JKL5Λ",
        6: "MNO6ÑÖØΞ", 7: "PQRS7ΠΣ", 8: "TUV8ÜΦ", 9: "WXYZ9ΨΩ", 10: "0*<>%#£",
    },
    "LatinOnlyTable": {
        2: "ABC", 3: "DEF", 4: "GHI", 5: "JKL", 6: "MNO", 7: "PQRS", 8: "TUV", 9: "WXYZ",
    },
}
CASE = {"LatinLowerTable": "Ll", "LatinUpperTable": "Lu", "LatinOnlyTable": "Lu"}


def block(src, start):
    return src.split(start, 1)[1].split("};", 1)[0]


def main():
    src = TABLE.read_text(encoding="utf-8")
    errors = []

    marks = [int(x) for x in re.findall(r"\d+", block(src, "_Latin_ToneMarks[112] = {"))]
    if len(marks) != 0x70:
        errors.append(f"tone-mark table has {len(marks)} entries")
    for i, m in enumerate(marks):
        cp = 0x300 + i
        if (m == 8) != (unicodedata.combining(chr(cp)) != 0):
            errors.append(f"U+{cp:04X}: table {m}, combining {unicodedata.combining(chr(cp))}")

    for name, want in LETTERS.items():
        keys = {}
        for cp, shown, key, index in ROW.findall(block(src, f"const bopochar {name}[] = {{")):
            keys.setdefault(int(key), []).append((int(index), int(cp, 16), int(shown, 16)))
        if sorted(keys) != sorted(want):
            errors.append(f"{name}: keys {sorted(keys)}")
        for key, rows in keys.items():
            if [r[0] for r in rows] != list(range(len(rows))) or any(r[1] != r[2] for r in rows):
                errors.append(f"{name} key {key}: indexes or shown letters out of order")
            raw = b"".join(r[1].to_bytes(2, "little") for r in rows)
            text = raw.decode("utf-16-le", "strict")
            if text.encode("utf-8").decode("utf-8", "strict") != want.get(key):
                errors.append(f"{name} key {key}: {text!r}, typed {want.get(key)!r}")
            if 2 <= key <= 9:
                for c in text:
                    if not c.isdigit() and unicodedata.category(c) != CASE[name]:
                        errors.append(f"{name} key {key}: {c!r} is {unicodedata.category(c)}")

    for e in errors:
        print(e)
    print("tables checked" if not errors else f"{len(errors)} differences")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
