#!/usr/bin/env python3
"""Reference for the phonebook's merged list.

Reads a JSON file with the SIM names, the card names and the entries a
handset showed walking the list down from its first entry ("down") and up
from it ("up"), each "S:name" or "P:name". Each store is ordered by its
name key, the two are merged (a SIM entry before a card of the same key),
and the walks must follow that order round the list. Exit 0 when they do.

The name key: 40 bytes. A name starting with an ideograph (U+4E00-U+9FFF)
is two zero bytes and its first 19 characters big-endian. Other names
weigh each of their first 20 characters (upper-cased) by a 12-bit rank,
packed two characters into three bytes (30 bytes), then the characters'
keypad digits, two to a byte (10 bytes). An empty name is all 0xFF.
"""
import json
import sys

KEYPAD = "22233344455566677778889999"


def weight(ch):
    c = ord(ch.upper()) if ch.isascii() else ord(ch)
    if ord("A") <= c <= ord("Z"):
        return int(KEYPAD[c - ord("A")]) << 12 | (128 + 4 * (c - ord("A")))
    if ord("0") <= c <= ord("9"):
        return (c - ord("0")) << 12 | (64 + c - ord("0"))
    if c == ord(" "):
        return 32
    if c == ord("@"):
        return 1 << 12 | 33
    raise ValueError("no weight for %r in the reference" % ch)


def key(name):
    if not name:
        return bytes([0xFF] * 40)
    chars = name[:20]
    if 0x4E00 <= ord(chars[0]) <= 0x9FFF:
        k = bytearray(40)
        for i, ch in enumerate(chars[:19]):
            k[2 + 2 * i] = ord(ch) >> 8
            k[3 + 2 * i] = ord(ch) & 0xFF
        return bytes(k)
    w = [weight(ch) for ch in chars] + [0] * (20 - len(chars))
    k = bytearray(40)
    for i in range(0, 20, 2):
        a, b = w[i] & 0xFFF, w[i + 1] & 0xFFF
        k[3 * (i // 2)] = a >> 4
        k[3 * (i // 2) + 1] = (a & 0xF) << 4 | b >> 8
        k[3 * (i // 2) + 2] = b & 0xFF
        k[30 + i // 2] = (w[i] >> 12) << 4 | (w[i + 1] >> 12)
    return bytes(k)


def merged(sim, cards):
    rows = [(key(n), 0, "S:" + n) for n in sim] + [(key(n), 1, "P:" + n) for n in cards]
    rows.sort(key=lambda r: (r[0], r[1]))
    return [r[2] for r in rows]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        d = json.load(f)
    order = merged(d["sim"], d["cards"])
    t = len(order)
    want_down = [order[i % t] for i in range(len(d["down"]))]
    want_up = [order[-i % t] for i in range(1, len(d["up"]) + 1)]
    ok = True
    for what, got, want in (("down", d["down"], want_down), ("up", d["up"], want_up)):
        for i, (g, w) in enumerate(zip(got, want)):
            if g != w:
                print("%s step %d: shown %s, reference %s" % (what, i, g, w))
                print("  around it, reference: %s" % want[max(0, i - 2):i + 3])
                print("  around it, shown:     %s" % got[max(0, i - 2):i + 3])
                ok = False
                break
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
