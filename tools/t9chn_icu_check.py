#!/usr/bin/python3
"""Checks the kit stand-in's Chinese readings against ICU's Han-Latin
transliteration: every authored character's pinyin and tone must equal
ICU's (first) reading. Exit 1 on a difference; needs python3-icu."""
import re
import sys
import unicodedata
from pathlib import Path

try:
    import icu
except ImportError:
    print("python3-icu is not installed: skipped")
    sys.exit(77)

TABLE = Path(__file__).resolve().parent.parent / "HOST/t9/ht9chinese.cpp"
ROW = re.compile(r'\{0x([0-9A-F]{4}), "([1-5]+)", "([a-z]+)", ([1-5]),')
TONES = {"\u0304": 1, "\u0301": 2, "\u030C": 3, "\u0300": 4}


def reading(text):
    """Letters and tone number of ICU's first reading."""
    first = text.split()[0] if text.split() else text
    decomposed = unicodedata.normalize("NFD", first)
    tone = 5
    letters = ""
    for c in decomposed:
        if c in TONES:
            tone = TONES[c]
        elif c == "\u0308":
            letters += ""  # u-umlaut keeps its base letter
        else:
            letters += c
    return letters.lower(), tone


def main():
    rows = ROW.findall(TABLE.read_text(encoding="utf-8"))
    if len(rows) < 24:
        print(f"only {len(rows)} rows found in {TABLE}")
        return 1
    han = icu.Transliterator.createInstance("Han-Latin")
    bad = 0
    for code, _strokes, pinyin, tone in rows:
        ch = chr(int(code, 16))
        got = reading(han.transliterate(ch))
        if got != (pinyin, int(tone)):
            print(f"U+{code} {ch}: table {pinyin}{tone}, ICU {got[0]}{got[1]}")
            bad += 1
    print(f"{len(rows)} characters, {bad} differing")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
