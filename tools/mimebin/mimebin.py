#!/usr/bin/env python3
"""Converter between text MIME messages (Python's email package) and the
binary multipart body that multimedia messages carry (the Content-Type
field octet 0x84, the body's content type, then the entries), a corpus
generator, and checks with tshark's MMSE dissector.

  mimebin.py to-binary < message.eml > body.bin
  mimebin.py to-text < body.bin > message.eml
  mimebin.py parts FILE.bin          the body's parts as read back by
                                     email.message_from_bytes from its text
                                     form, one line each (format below)
  mimebin.py corpus --out DIR [--count N] [--seed S] [--no-tshark]
                                     NNN.eml, NNN.bin and NNN.parts for N
                                     generated messages; each body is
                                     checked with tshark as the body of an
                                     m-retrieve-conf
  mimebin.py message --out BASE TYPE=FILE...
                                     BASE.eml, BASE.bin and BASE.parts for one
                                     multipart/related message of the files
                                     in their order (the first is the start),
                                     each named by its file name (name and
                                     Content-Location); text/* files are read
                                     as UTF-8
  mimebin.py bench DIR               Python's parse (email.parser.BytesParser)
                                     and pack (as_bytes) rates on the .eml
                                     files of a corpus, in MB/s of the text
                                     form and of the binary form
  mimebin.py tshark [--send-req] FILE.bin...
                                     tshark must show each body (as an
                                     m-retrieve-conf, or an m-send-req) with
                                     its entries and no malformed mark

A part line: type, charset (IANA MIBenum, 0 none), name, Content-ID,
Content-Location, disposition (129 attachment, 130 inline, 0 none), and the
decoded content in hex (for text parts: the text as UTF-8), separated by
tabs. UTF-16 text is written in the binary form as charset 1000
(ISO-10646-UCS-2), which is how the handset reads UTF-16.
"""
import argparse
import email
import email.parser
import email.policy
import glob
import os
import random
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET
from email.message import EmailMessage

WELL_KNOWN = {
    "text/plain": 0x03, "text/x-vcalendar": 0x06, "text/x-vcard": 0x07, "image/gif": 0x1D, "image/jpeg": 0x1E,
    "image/png": 0x20, "image/vnd.wap.wbmp": 0x21, "application/vnd.wap.multipart.mixed": 0x23,
    "application/vnd.wap.multipart.alternative": 0x26, "application/vnd.wap.multipart.related": 0x33,
}
BY_NUMBER = {v: k for k, v in WELL_KNOWN.items()}
MULTI = {"multipart/related": "application/vnd.wap.multipart.related",
         "multipart/mixed": "application/vnd.wap.multipart.mixed",
         "multipart/alternative": "application/vnd.wap.multipart.alternative"}
UNMULTI = {v: k for k, v in MULTI.items()}
MIBENUM = {"us-ascii": 3, "iso-8859-1": 4, "utf-8": 106, "utf-16": 1000}
CHARSET = {3: "us-ascii", 4: "iso-8859-1", 106: "utf-8", 1000: "utf-16", 1015: "utf-16"}
DISPOSITION = {"attachment": 129, "inline": 130, "form-data": 128}


# ---- Binary form ------------------------------------------------------------

def uintvar(n):
    g = []
    while True:
        g.insert(0, n & 0x7F)
        n >>= 7
        if not n:
            break
    return bytes([x | 0x80 for x in g[:-1]] + [g[-1]])


def valued(b):
    return (bytes([len(b)]) if len(b) < 31 else b"\x1f" + uintvar(len(b))) + b


def text_string(s):
    b = s.encode("latin-1")
    return (b"\x7f" if b and b[0] >= 0x80 else b"") + b + b"\0"


def integer(v):
    if v < 0x80:
        return bytes([0x80 | v])
    b = v.to_bytes((v.bit_length() + 7) // 8, "big")
    return bytes([len(b)]) + b


def content_type(mtype, params):
    """The general form: media type, then parameters in their order."""
    n = WELL_KNOWN.get(mtype.lower())
    v = bytes([0x80 | n]) if n is not None else mtype.encode("ascii") + b"\0"
    for k, val in params:
        if k == "charset":
            v += b"\x81" + integer(val)
        elif k == "name":
            v += b"\x85" + text_string(val)
        elif k == "type":
            v += b"\x89" + text_string(val)
        elif k == "start":
            v += b"\x8a" + text_string(val)
    return valued(v)


def part_payload(p):
    """The part's content octets and its charset's MIBenum (0 none)."""
    data = p.get_payload(decode=True) or b""
    cs = p.get_content_charset()
    return data, (MIBENUM.get(cs, 0) if cs else 0)


def entry(p):
    data, mib = part_payload(p)
    params = []
    if mib:
        params.append(("charset", mib))
    name = p.get_param("name")
    if name:
        params.append(("name", str(name)))
    headers = b""
    cid = p.get("Content-ID")
    if cid:
        headers += b"\xc0\x22" + str(cid).encode("ascii") + b"\0"
    loc = p.get("Content-Location")
    if loc:
        headers += b"\x8e" + text_string(str(loc))
    disp = p.get_content_disposition()
    if disp:
        d = bytes([DISPOSITION.get(disp, 0x81)])
        fn = p.get_param("filename", header="Content-Disposition")
        if fn:
            d += b"\x98" + text_string(str(fn))
        headers += b"\xae" + valued(d)
    ct = content_type(p.get_content_type(), params)
    return uintvar(len(ct) + len(headers)) + uintvar(len(data)) + ct + headers + data


def to_binary(msg):
    mtype = MULTI.get(msg.get_content_type())
    if mtype is None:
        data, mib = part_payload(msg)
        return b"\x84" + content_type(msg.get_content_type(), [("charset", mib)] if mib else []) + data
    params = []
    if msg.get_param("type"):
        params.append(("type", str(msg.get_param("type"))))
    if msg.get_param("start"):
        params.append(("start", str(msg.get_param("start"))))
    parts = msg.get_payload()
    return b"\x84" + content_type(mtype, params) + uintvar(len(parts)) + b"".join(entry(p) for p in parts)


class Reader:
    def __init__(self, b):
        self.b, self.i = b, 0

    def byte(self):
        if self.i >= len(self.b):
            raise ValueError("body ends at %d" % self.i)
        self.i += 1
        return self.b[self.i - 1]

    def take(self, n):
        if n > len(self.b) - self.i:
            raise ValueError("body ends at %d" % self.i)
        self.i += n
        return self.b[self.i - n:self.i]

    def var(self):
        v = 0
        for _ in range(5):
            x = self.byte()
            v = v << 7 | (x & 0x7F)
            if not x & 0x80:
                return v
        raise ValueError("uintvar too long")

    def text(self, quote=0x7F):
        if self.i < len(self.b) and self.b[self.i] == quote:
            self.i += 1
        z = self.b.index(b"\0", self.i)
        s = self.b[self.i:z].decode("latin-1")
        self.i = z + 1
        return s

    def integer(self):
        x = self.byte()
        if x & 0x80:
            return x & 0x7F
        return int.from_bytes(self.take(x), "big")


def read_content_type(r):
    """(media type, {parameter: value}) of a Content-type-value."""
    x = r.b[r.i]
    if x & 0x80:
        r.i += 1
        return BY_NUMBER.get(x & 0x7F, "application/x-wsp-%d" % (x & 0x7F)), {}
    if x >= 32:
        return r.text(), {}
    n = r.byte() if x < 31 else (r.byte(), r.var())[1]
    end = r.i + n
    x = r.b[r.i]
    mtype = BY_NUMBER.get(r.integer(), "application/octet-stream") if x & 0x80 or x < 31 else r.text()
    params = {}
    while r.i < end:
        k = r.integer()
        if k == 1:
            params["charset"] = r.integer()
        elif k in (5, 0x17, 0x18, 6):
            params["name" if k in (5, 0x17) else "filename"] = r.text(0x7F if k in (5, 6) else 0x22)
        elif k in (9, 0x0A, 0x19):
            params["type" if k == 9 else "start"] = r.text(0x7F if k != 0x19 else 0x22)
        else:
            raise ValueError("parameter %#x not read by this tool" % k)
    return mtype, params


def from_binary(body):
    r = Reader(body)
    if r.byte() & 0x7F != 4:
        raise ValueError("not a Content-Type field")
    mtype, params = read_content_type(r)
    msg = EmailMessage()
    if mtype not in UNMULTI:
        msg.set_content(body[r.i:], maintype=mtype.split("/")[0], subtype=mtype.split("/")[1])
        return msg
    msg["Content-Type"] = UNMULTI[mtype]
    msg.set_param("boundary", "=_mimebin_%d" % len(body))
    if "type" in params:
        msg.set_param("type", params["type"])
    if "start" in params:
        msg.set_param("start", params["start"])
    msg.set_payload([])
    for _ in range(r.var()):
        hl, dl = r.var(), r.var()
        start = r.i
        ptype, pparams = read_content_type(r)
        p = EmailMessage()
        headers = {}
        while r.i < start + hl:
            code = r.byte()
            if code == 0xC0:
                headers["Content-ID"] = r.text(0x22)
            elif code == 0x8E:
                headers["Content-Location"] = r.text()
            elif code == 0xAE:
                n = r.byte()
                n = r.var() if n == 31 else n
                d = r.take(n)
                headers["disposition"] = {0x81: "attachment", 0x82: "inline", 0x80: "form-data"}.get(d[0], "x")
            else:
                raise ValueError("header %#x not read by this tool" % code)
        data = r.take(dl)
        main, sub = ptype.split("/", 1)
        cs = pparams.get("charset")
        if main == "text" and cs in CHARSET:
            text_part(p, data.decode(CHARSET[cs]), sub, CHARSET[cs])
        else:
            p.set_content(data, maintype=main, subtype=sub)
            if cs in CHARSET:
                p.set_param("charset", CHARSET[cs])
        if "name" in pparams:
            p.set_param("name", pparams["name"])
        for k in ("Content-ID", "Content-Location"):
            if k in headers:
                p[k] = headers[k]
        if "disposition" in headers:
            p["Content-Disposition"] = headers["disposition"]
        msg.attach(p)
    return msg


def text_part(p, text, sub, cs):
    """A text part; UTF-16 goes as octets in base64 (the email package
    would add a line end of one octet to its text)."""
    if cs == "utf-16":
        p.set_content(text.encode("utf-16"), maintype="text", subtype=sub, cte="base64")
        p.set_param("charset", cs)
    else:
        p.set_content(text, subtype=sub, charset=cs)


def part_line(p):
    data, mib = part_payload(p)
    if p.get_content_maintype() == "text" and p.get_content_charset():
        content = p.get_content().encode("utf-8")
    else:
        content = data
    disp = DISPOSITION.get(p.get_content_disposition() or "", 0)
    return "\t".join([p.get_content_type(), str(mib), str(p.get_param("name") or ""), str(p.get("Content-ID") or ""),
                      str(p.get("Content-Location") or ""), str(disp), content.hex()])


def parts_of(msg):
    return msg.get_payload() if msg.is_multipart() else [msg]


# ---- Corpus -------------------------------------------------------------------

WORDS = ["hello", "photo", "Gr\u00fc\u00dfe", "caf\u00e9", "\u65e5\u672c", "MMS", "\u00e9t\u00e9", "\u20ac5", "ok"]


def blob(r, head, n):
    return head + bytes(r.randrange(256) for _ in range(max(0, n - len(head))))


def make_message(r, index, budget):
    related = r.randrange(3) != 0
    msg = EmailMessage()
    n = r.randrange(1, 21)
    parts = []
    if related:
        smil = '<smil><head><layout><root-layout/></layout></head><body><par dur="5000ms"/></body></smil>'
        p = EmailMessage()
        p.set_content(smil, subtype="smil", charset="utf-8")
        del p["Content-Type"]
        p["Content-Type"] = 'application/smil; charset="utf-8"; name="AAAA"'
        p["Content-ID"] = "<AAAA>"
        parts.append(p)
    big = r.randrange(6) == 0
    for k in range(n - len(parts)):
        kind = r.choice(["jpeg", "gif", "text8", "text16", "textl1", "amr", "vcard", "attach"])
        p = EmailMessage()
        name = "%s%d" % (kind, k)
        if kind in ("jpeg", "gif"):
            size = r.randrange(budget // 2, budget - 16384) if big and k == 0 else r.randrange(20, 3000)
            head = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" if kind == "jpeg" else b"GIF89a"
            p.set_content(blob(r, head, size), maintype="image", subtype=kind)
            name += ".jpg" if kind == "jpeg" else ".gif"
        elif kind.startswith("text"):
            text = " ".join(r.choice(WORDS) for _ in range(r.randrange(1, 60)))
            cs = {"text8": "utf-8", "text16": "utf-16", "textl1": "iso-8859-1"}[kind]
            if cs == "iso-8859-1":
                text = text.encode("latin-1", "replace").decode("latin-1")
            text_part(p, text, "plain", cs)
            name += ".txt"
        elif kind == "amr":
            p.set_content(blob(r, b"#!AMR\n", r.randrange(7, 2000)), maintype="audio", subtype="amr")
            name += ".amr"
        elif kind == "vcard":
            p.set_content(b"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John\r\nTEL:+4912345\r\nEND:VCARD\r\n",
                          maintype="text", subtype="x-vCard")
            name += ".vcf"
        else:
            p.set_content(blob(r, b"%PDF-1.4\n", r.randrange(10, 4000)), maintype="application", subtype="pdf")
            name += ".pdf"
        if r.randrange(3):
            p.set_param("name", name)
        if r.randrange(2):
            p["Content-ID"] = "<id%d.%d@example>" % (index, k)
        if r.randrange(3):
            p["Content-Location"] = name
        d = r.randrange(4)
        if d == 1:
            p["Content-Disposition"] = "attachment"
        elif d == 2:
            p["Content-Disposition"] = "inline"
        parts.append(p)
    msg["Content-Type"] = "multipart/related" if related else "multipart/mixed"
    msg.set_param("boundary", "=_part_%d" % index)
    if related:
        msg.set_param("type", "application/smil")
        msg.set_param("start", "<AAAA>")
    msg.set_payload(parts)
    return msg


def file_message(entries):
    """A multipart/related message of (type, path) pairs."""
    msg = EmailMessage()
    parts = []
    for k, (ctype, path) in enumerate(entries):
        main, sub = ctype.split("/", 1)
        name = os.path.basename(path)
        with open(path, "rb") as f:
            data = f.read()
        p = EmailMessage()
        if main == "text" or ctype == "application/smil":
            p.set_content(data.decode("utf-8"), subtype=sub, charset="utf-8")
            if main != "text":
                p.replace_header("Content-Type", ctype)
                p.set_param("charset", "utf-8")
        else:
            p.set_content(data, maintype=main, subtype=sub)
        p.set_param("name", name)
        if k == 0:
            p["Content-ID"] = "<start>"
        p["Content-Location"] = name
        parts.append(p)
    msg["Content-Type"] = "multipart/related"
    msg.set_param("boundary", "=_message_%d" % len(parts))
    msg.set_param("type", entries[0][0])
    msg.set_param("start", "<start>")
    msg.set_payload(parts)
    return msg


def write_message(base, msg):
    """BASE.eml, .bin and .parts of a message as a receiver's parser reads it."""
    text = msg.as_bytes()
    back = email.message_from_bytes(text, policy=email.policy.default)
    body = to_binary(back)
    with open(base + ".eml", "wb") as f:
        f.write(text)
    with open(base + ".bin", "wb") as f:
        f.write(body)
    with open(base + ".parts", "w") as f:
        for p in parts_of(back):
            f.write(part_line(p) + "\n")
    return body


# ---- tshark -----------------------------------------------------------------------

def pdu_of(body, send_req):
    if send_req:
        head = (b"\x8c\x80\x98tid-mimebin\x00\x8d\x90\x89\x01\x81\x97+4912345678/TYPE=PLMN\x00")
    else:
        head = b"\x8c\x84\x98tid-mimebin\x00\x8d\x90\x85\x04\x5f\x00\x00\x00"
    return head + body


def tshark_pdus(pdus):
    """Per MMS PDU that tshark shows: whether anything is marked malformed,
    and its multipart entries as {size, type, cid, loc, name}."""
    with tempfile.TemporaryDirectory() as d:
        txt, pcap = os.path.join(d, "p.txt"), os.path.join(d, "p.pcap")
        with open(txt, "w") as f:
            for octets in pdus:
                data = (b"POST /mms HTTP/1.1\r\nHost: mmsc\r\nContent-Type: application/vnd.wap.mms-message\r\n"
                        b"Content-Length: %d\r\n\r\n" % len(octets)) + octets
                # Segments of 32000 octets: TCP reassembles them.
                for k in range(0, len(data), 32000):
                    seg = data[k:k + 32000]
                    for i in range(0, len(seg), 16):
                        f.write("%06x %s\n" % (i, " ".join("%02x" % b for b in seg[i:i + 16])))
                    f.write("\n")
        subprocess.run(["text2pcap", "-q", "-T", "40000,80", txt, pcap], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # The corpus's pictures are noise after their magic: the picture
        # dissectors would stop the multipart's dissection at them.
        args = ["tshark", "-r", pcap, "--disable-protocol", "image-gif", "--disable-protocol", "image-jfif",
                "--disable-protocol", "png", "-Y", "mmse", "-T", "pdml"]
        out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    shown = []
    for packet in ET.fromstring(out).iter("packet"):
        malformed = any(e.get("name") == "_ws.malformed" for e in packet.iter())
        parts = []
        for e in packet.iter("field"):
            if e.get("name") != "wsp.multipart":
                continue
            entry = {"size": int(e.get("size")), "type": e.get("showname").split("content-type: ", 1)[-1]}
            for f in e.iter("field"):
                key = {"wsp.header.content_id": "cid", "wsp.header.content_location": "loc",
                       "wsp.parameter.name": "name"}.get(f.get("name"))
                if key:
                    entry[key] = f.get("show").strip('"')
            parts.append(entry)
        shown.append((malformed, parts))
    return shown


def entry_sizes(body):
    """Octets of each entry of a binary multipart body."""
    r = Reader(body)
    r.byte()
    read_content_type(r)
    sizes = []
    for _ in range(r.var()):
        start = r.i
        hl, dl = r.var(), r.var()
        r.i += hl + dl
        sizes.append(r.i - start)
    return sizes


def tshark_check(bodies, send_req=False):
    """Problems found: tshark must show each body once, unmarked, with its
    entries: their count, sizes, types, Content-IDs, locations and names."""
    problems = []
    shown = tshark_pdus([pdu_of(b, send_req) for b in bodies])
    if len(shown) != len(bodies):
        return ["tshark shows %d PDUs of %d" % (len(shown), len(bodies))]
    for k, ((malformed, got), body) in enumerate(zip(shown, bodies)):
        msg = from_binary(body)
        if malformed:
            problems.append("body %d: tshark marks it malformed" % k)
        if not msg.is_multipart():
            continue
        want = []
        for p, size in zip(msg.get_payload(), entry_sizes(body)):
            w = {"size": size, "type": p.get_content_type()}
            for key, value in (("cid", p.get("Content-ID")), ("loc", p.get("Content-Location")),
                               ("name", p.get_param("name"))):
                if value:
                    w[key] = str(value)
            want.append(w)
        got = [dict(g, type=g["type"].lower()) for g in got]
        if got != want:
            problems.append("body %d: tshark shows %r, intended %r" % (k, got, want))
    return problems


# ---- Commands -------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0], formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog=__doc__.split("\n", 1)[1])
    sub = ap.add_subparsers(dest="cmd", required=True)
    sub.add_parser("to-binary")
    sub.add_parser("to-text")
    p = sub.add_parser("parts")
    p.add_argument("file")
    p = sub.add_parser("corpus")
    p.add_argument("--out", required=True)
    p.add_argument("--count", type=int, default=40)
    p.add_argument("--seed", type=int, default=140)
    p.add_argument("--budget", type=int, default=300 * 1024)
    p.add_argument("--no-tshark", action="store_true")
    p = sub.add_parser("message")
    p.add_argument("--out", required=True)
    p.add_argument("--no-tshark", action="store_true")
    p.add_argument("files", nargs="+")
    p = sub.add_parser("bench")
    p.add_argument("dir")
    p = sub.add_parser("tshark")
    p.add_argument("--send-req", action="store_true")
    p.add_argument("files", nargs="+")
    a = ap.parse_args()
    if a.cmd == "to-binary":
        sys.stdout.buffer.write(to_binary(email.message_from_binary_file(sys.stdin.buffer, policy=email.policy.default)))
    elif a.cmd == "to-text":
        sys.stdout.buffer.write(from_binary(sys.stdin.buffer.read()).as_bytes())
    elif a.cmd == "parts":
        with open(a.file, "rb") as f:
            text = from_binary(f.read()).as_bytes()
        for p in parts_of(email.message_from_bytes(text, policy=email.policy.default)):
            print(part_line(p))
    elif a.cmd == "corpus":
        r = random.Random(a.seed)
        os.makedirs(a.out, exist_ok=True)
        bodies = []
        for i in range(a.count):
            msg = make_message(r, i, a.budget)
            # What a receiver's email parser sees is the reference.
            bodies.append(write_message(os.path.join(a.out, "%03d" % i), msg))
        if not a.no_tshark:
            problems = tshark_check(bodies)
            if problems:
                sys.exit("\n".join(problems))
    elif a.cmd == "message":
        entries = [tuple(f.split("=", 1)) for f in a.files]
        if any(len(x) != 2 or "/" not in x[0] for x in entries):
            sys.exit("message: each file is TYPE=FILE")
        body = write_message(a.out, file_message(entries))
        if not a.no_tshark:
            problems = tshark_check([body])
            if problems:
                sys.exit("\n".join(problems))
    elif a.cmd == "bench":
        texts = [open(f, "rb").read() for f in sorted(glob.glob(os.path.join(a.dir, "*.eml")))]
        binary = sum(os.path.getsize(f[:-4] + ".bin") for f in sorted(glob.glob(os.path.join(a.dir, "*.eml"))))
        size = sum(len(t) for t in texts)
        parser = email.parser.BytesParser(policy=email.policy.default)
        for label, work in (("parse", lambda: [parser.parsebytes(t) for t in texts]), ("pack", None)):
            msgs = [parser.parsebytes(t) for t in texts]
            rounds, t0 = 0, time.perf_counter()
            while time.perf_counter() - t0 < 2:
                if work:
                    work()
                else:
                    for m in msgs:
                        m.as_bytes()
                rounds += 1
            dt = (time.perf_counter() - t0) / rounds
            print("%s: %.1f MB/s of text form, %.1f MB/s of binary form (%d messages, %d text bytes)" %
                  (label, size / dt / 1e6, binary / dt / 1e6, len(texts), size))
    elif a.cmd == "tshark":
        bodies = []
        for fn in a.files:
            with open(fn, "rb") as f:
                bodies.append(f.read())
        problems = tshark_check(bodies, a.send_req)
        if problems:
            sys.exit("\n".join(problems))


if __name__ == "__main__":
    main()
