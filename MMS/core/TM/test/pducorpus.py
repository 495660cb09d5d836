#!/usr/bin/env python3
"""Generates received MMS PDU headers for the decoder's tests and checks each
with tshark's MMSE dissector.

Every decodable type with its mandatory fields and a random choice of the
others, fields after the first three in random order, application headers,
well-known fields the decoder skips, texts in charsets 4, 106 and 1000 and
long texts. Each PDU is wrapped as the body of an HTTP POST
(application/vnd.wap.mms-message) and dissected by tshark: no PDU may be
marked malformed, and the values tshark shows must be the intended ones.

Output, one PDU a line: the PDU in hex, a tab, then the header the decoder
must give, one field a line as the tests describe it, lines joined by "|".

usage: pducorpus.py [--count N] [--seed S] [--no-tshark]
"""
import argparse
import datetime
import os
import random
import subprocess
import sys
import tempfile

TYPES = [129, 130, 132, 134, 136, 138]
MANDATORY = {
    129: [0x0C, 0x0D, 0x12, 0x18],
    138: [0x0C, 0x0D, 0x12, 0x18],
    130: [0x03, 0x08, 0x0A, 0x0C, 0x0D, 0x0E, 0x18],
    132: [0x05, 0x0C, 0x0D],
    134: [0x05, 0x0B, 0x0C, 0x0D, 0x15, 0x17],
    136: [0x05, 0x09, 0x0B, 0x0C, 0x0D, 0x17, 0x1B],
}
OPTIONAL = [0x01, 0x02, 0x03, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13,
            0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21]
OCTETS = {  # code: (name in the description, values)
    0x06: ("delivery-report", [0x80, 0x81]),
    0x0F: ("priority", [0x80, 0x81, 0x82]),
    0x10: ("read-reply", [0x80, 0x81]),
    0x11: ("report-allowed", [0x80, 0x81]),
    0x12: ("response-status", [0x80, 0x81, 0x82, 0x86]),
    0x14: ("sender-visibility", [0x80, 0x81]),
    0x15: ("status", [0x80, 0x81, 0x82, 0x83]),  # tshark marks a PDU ending in 0x84 malformed
    0x19: ("retrieve-status", [0x80]),
    0x1B: ("read-status", [0x80, 0x81]),
    0x1C: ("reply-charging", [0x80, 0x81, 0x82, 0x83]),
}
TEXTS = {0x03: "content-location", 0x0B: "message-id", 0x18: "transaction-id", 0x1E: "reply-charging-id"}
STRINGS = {0x13: "response-text", 0x16: "subject", 0x1A: "retrieve-text"}
LISTS = {0x01: "bcc", 0x02: "cc", 0x17: "to"}
TIMES = {0x07: "delivery-time", 0x08: "expiry", 0x1D: "reply-charging-deadline"}
NUMBERS = {0x05: "date", 0x0E: "size", 0x1F: "reply-charging-size"}
WORDS = ["holiday", "photo", "Gr\u00fc\u00dfe", "caf\u00e9", "\u65e5\u672c", "x", "MMS", "\u00e9t\u00e9", "\u20ac5"]


def value_length(n):
    if n < 31:
        return bytes([n])
    groups = []
    while True:
        groups.insert(0, n & 0x7F)
        n >>= 7
        if n == 0:
            break
    return bytes([31] + [g | 0x80 for g in groups[:-1]] + [groups[-1]])


def long_int(v):
    b = v.to_bytes(max(1, (v.bit_length() + 7) // 8), "big") if v else b""
    return bytes([len(b)]) + b


def text_string(s):
    b = s.encode("latin-1")
    return (b"\x7f" if b and b[0] >= 0x80 else b"") + b + b"\0"


def stamp(secs, kind):
    t = datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=secs)
    return "%s %s" % (kind, t.strftime("%Y-%m-%d %H:%M:%S"))


def ascii_text(r, n):
    return "".join(r.choice("abcdefghijklmnopqrstuvwxyz0123456789-_.") for _ in range(n))


def address(r):
    k = r.randrange(3)
    if k == 0:
        return "+49%d/TYPE=PLMN" % r.randrange(10**6, 10**9)
    if k == 1:
        return "%s@%s.example" % (ascii_text(r, r.randrange(1, 12)), ascii_text(r, 5))
    return "10.%d.%d.%d/TYPE=IPv4" % (r.randrange(256), r.randrange(256), r.randrange(256))


def encoded_string(r, s, ascii_only=False):
    """An Encoded-string-value and the text the decoder must give."""
    k = 0 if ascii_only else r.randrange(4)
    if k == 0 or (k == 1 and any(ord(c) > 0xFF for c in s)):
        s = s.encode("ascii", "replace").decode()
        if r.randrange(2):
            return text_string(s), s
        body = b"\xea" + text_string(s)
        return value_length(len(body)) + body, s
    if k == 1:  # ISO 8859-1, charset 4
        body = b"\x84" + text_string(s)
        return value_length(len(body)) + body, s
    if k == 2:  # UTF-8
        u = s.encode("utf-8")
        body = b"\xea" + (b"\x7f" if u[0] >= 0x80 else b"") + u + b"\0"
        return value_length(len(body)) + body, s
    body = b"\x02\x03\xe8" + b"\xfe\xff" + s.encode("utf-16-be") + b"\0\0"  # ISO-10646-UCS-2, 1000
    return value_length(len(body)) + body, s


def phrase(r, long_text):
    n = r.randrange(40, 80) if long_text else r.randrange(1, 5)
    return " ".join(r.choice(WORDS) for _ in range(n))


def field(r, code, mtype):
    """Octets of one field and its description lines."""
    name = bytes([0x80 | code])
    if code == 0x0C:
        return name + bytes([mtype]), ["type=%d" % mtype], {"message_type": "0x%02x" % mtype}
    if code == 0x0D:
        v = r.choice([0x90, 0x91, 0x92])
        return name + bytes([v]), ["version=%d" % v], {"mms_version": "%d.%d" % ((v >> 4) & 7, v & 15)}
    if code in OCTETS:
        label, values = OCTETS[code]
        v = r.choice(values)
        return name + bytes([v]), ["%s=%d" % (label, v)], {}
    if code in TEXTS:
        s = ascii_text(r, 300 if r.randrange(8) == 0 else r.randrange(1, 40))
        if code == 0x03:
            s = "http://mmsc.example/" + s
        key = {0x03: "content_location", 0x0B: "message_id", 0x18: "transaction_id", 0x1E: "reply_charging_id"}[code]
        return name + text_string(s), ["%s=%s" % (TEXTS[code], s)], {key: s}
    if code in STRINGS:
        b, s = encoded_string(r, phrase(r, r.randrange(6) == 0))
        return name + b, ["%s=%s" % (STRINGS[code], s)], {}
    if code in LISTS:
        out, values, shown = b"", [], []
        for _ in range(r.randrange(1, 4)):
            a = address(r)
            b, s = encoded_string(r, a, ascii_only=True)
            out += name + b
            values.append(s)
        return out, ["%s=%s" % (LISTS[code], ",".join(values))], {LISTS[code]: ",".join(values)}
    if code in NUMBERS:
        v = r.choice([0, 1, 255, 86400, 1717351296, 0xFFFFFFFF])
        if code == 0x05 and v == 0:
            v = 1
        key = {0x05: "date", 0x0E: "message_size", 0x1F: "reply_charging_size"}[code]
        return name + long_int(v), ["%s=%d" % (NUMBERS[code], v)], ({key: str(v)} if code != 0x05 else {})
    if code in TIMES:
        rel = r.randrange(2)
        v = r.choice([86400, 604800, 1717351296]) if not rel else r.choice([60, 86400, 604800])
        body = bytes([0x81 if rel else 0x80]) + long_int(v)
        return name + value_length(len(body)) + body, ["%s=%s" % (TIMES[code], stamp(v, "rel" if rel else "abs"))], {}
    if code == 0x09:
        if r.randrange(3) == 0:
            return name + b"\x01\x81", ["from (no value)"], {}
        b, s = encoded_string(r, address(r), ascii_only=True)
        body = b"\x80" + b
        return name + value_length(len(body)) + body, ["from=" + s], {"from": s}
    if code == 0x0A:
        if r.randrange(3) == 0:
            word = r.choice(["Personal", "Advertisement", "Informational", "Auto"])
            return name + text_string(word), ["class=132"], {}
        v = r.choice([0x80, 0x81, 0x82, 0x83])
        return name + bytes([v]), ["class=%d" % v], {}
    if code == 0x20:
        count = r.randrange(1, 200)
        b, s = encoded_string(r, address(r), ascii_only=True)
        body = (bytes([0x80 | count]) if count < 128 else long_int(count)) + b
        return name + value_length(len(body)) + body, ["previously-sent-by=%d %s" % (count, s)], {}
    if code == 0x21:
        count = r.randrange(1, 200)
        v = r.choice([86400, 1717351296])
        body = (bytes([0x80 | count]) if count < 128 else long_int(count)) + long_int(v)
        return name + value_length(len(body)) + body, ["previously-sent-date=%d %s" % (count, stamp(v, "abs"))], {}
    raise ValueError(code)


def skipped(r):
    """A field the decoder skips: an application header or a newer field."""
    if r.randrange(2):
        return text_string("X-" + ascii_text(r, 6).capitalize()) + text_string(ascii_text(r, r.randrange(0, 20)))
    return bytes([0xA2]) + bytes([0x80])  # X-Mms-Store (newer than this decoder's table)


def pdu(r, mtype):
    codes = set(MANDATORY[mtype]) | set(c for c in OPTIONAL if r.randrange(4) == 0)
    # Fields that must stay single: their values would join with ",".
    codes -= {0x0C, 0x0D, 0x18}
    rest = sorted(codes)
    r.shuffle(rest)
    parts = [field(r, 0x0C, mtype), field(r, 0x18, mtype) if 0x18 in MANDATORY[mtype] or r.randrange(2) else None,
             field(r, 0x0D, mtype)]
    parts = [p for p in parts if p]
    for c in rest:
        parts.append(field(r, c, mtype))
        if r.randrange(6) == 0:
            parts.append((skipped(r), [], {}))
    octets = b"".join(p[0] for p in parts)
    lines = sum((p[1] for p in parts), [])
    shown = {}
    for p in parts:
        shown.update(p[2])
    if mtype == 132:
        octets += b"\x84\x83" + b"hello"  # Content-Type text/plain, then the body
        lines.append("content-type (no value)")
    return octets, sorted(lines), shown


FIELDS = ["message_type", "transaction_id", "mms_version", "message_id", "content_location", "message_size",
          "reply_charging_id", "reply_charging_size", "from", "to", "cc", "bcc"]


def tshark_check(pdus):
    with tempfile.TemporaryDirectory() as d:
        txt, pcap = os.path.join(d, "p.txt"), os.path.join(d, "p.pcap")
        with open(txt, "w") as f:
            for octets, _, _ in pdus:
                data = (b"POST /mms HTTP/1.1\r\nHost: mmsc\r\nContent-Type: application/vnd.wap.mms-message\r\n"
                        b"Content-Length: %d\r\n\r\n" % len(octets)) + octets
                for i in range(0, len(data), 16):
                    f.write("%06x %s\n" % (i, " ".join("%02x" % b for b in data[i:i + 16])))
                f.write("\n")
        subprocess.run(["text2pcap", "-q", "-T", "40000,80", txt, pcap], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        args = ["tshark", "-r", pcap, "-Y", "mmse", "-T", "fields", "-E", "occurrence=a", "-E", "separator=\t",
                "-E", "aggregator=,", "-e", "_ws.malformed"] + [x for f in FIELDS for x in ("-e", "mmse." + f)]
        out = subprocess.run(args, capture_output=True, text=True, check=True, env=dict(os.environ, TZ="UTC")).stdout
    rows = [l.split("\t") for l in out.splitlines()]
    if len(rows) != len(pdus):
        sys.exit("tshark shows %d MMS PDUs of %d" % (len(rows), len(pdus)))
    for i, (row, (octets, _, shown)) in enumerate(zip(rows, pdus)):
        if row[0]:
            sys.exit("tshark marks PDU %d malformed: %s" % (i, octets.hex()))
        for name, value in shown.items():
            got = row[1 + FIELDS.index(name)]
            if got != value:
                sys.exit("PDU %d: tshark shows %s %r, intended %r" % (i, name, got, value))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--count", type=int, default=60)
    ap.add_argument("--seed", type=int, default=137)
    ap.add_argument("--no-tshark", action="store_true")
    a = ap.parse_args()
    r = random.Random(a.seed)
    pdus = [pdu(r, TYPES[i % len(TYPES)]) for i in range(a.count)]
    if not a.no_tshark:
        tshark_check(pdus)
    for octets, lines, _ in pdus:
        print(octets.hex() + "\t" + "|".join(lines))


if __name__ == "__main__":
    main()
