#!/usr/bin/env python3
"""Reader of the message store's files: the index file, the body files and
the portable header record, and a writer of portable records.

  mmstore.py list DIR [MASK]   messages of a store directory (folder
                               directories 1..7, the index as 1/1) whose
                               flags meet MASK (hex or decimal, default all),
                               newest first: id, folder, flags, time, parts
  mmstore.py export FILE       fields of a portable header record
"""
import calendar
import os
import struct
import sys

MMS_STRINGS = ("pMmsTransactionId", "pServerMessageId")


class Damaged(Exception):
    pass


class Reader:
    def __init__(self, data, big=True):
        self.d, self.p, self.e = data, 0, "<>"[big]

    def take(self, n):
        if n > len(self.d) - self.p:
            raise Damaged("runs past the end at %d" % self.p)
        b = self.d[self.p:self.p + n]
        self.p += n
        return b

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(self.e + "H", self.take(2))[0]

    def u32(self):
        return struct.unpack(self.e + "I", self.take(4))[0]

    def ucs2(self):
        n = self.u16()
        if n % 2:
            raise Damaged("odd string count")
        if n == 0:
            return None
        s = self.take(n).decode("utf-16-be", "surrogatepass")
        return s.split("\0", 1)[0]

    def time(self):
        t, _, y, mo, d, h, mi, s, _ = struct.unpack(">BBHBBBBBB", self.take(10))
        return (t, y, mo, d, h, mi, s)


def read_record(rec):
    r = Reader(rec)
    m = {"fileHandle": r.u32(), "id": r.u32(), "type": r.u8(), "location": r.u8(), "messageFlags": r.u32(),
         "timestamp": r.time(), "reference": r.u16(), "read": r.u8(), "complete": r.u8(), "drmSet": r.u8(),
         "name": r.ucs2(), "userFlag": r.u32()}
    if m["id"] == 0xFFFFFFFF:
        return m
    t = m["type"]
    if t > 8:
        raise Damaged("type %d" % t)
    if t <= 2:
        m.update(blUDHPresent=r.u8(), pid=r.u8(), numParts=r.u8(), partNum=r.u8(), encoding=r.u8(),
                 address=r.ucs2())
        return m
    m["transactionId"] = r.ucs2()
    m["serverMessageId"] = r.ucs2()
    for k in ("mmsClass", "updateType", "retrievalType", "sentStatus"):
        m[k] = r.u8()
    m["size"] = r.u32()
    for k in ("delivered", "setDeferred", "setRejected", "readRemote", "expired", "retrieved", "pendingAck"):
        m[k] = r.u8()
    m["expiryTime"], m["currentDate"] = r.time(), r.time()
    m["eReadStatus"], m["rplyCharValue"], m["rplyCharSize"] = r.u8(), r.u8(), r.u32()
    m["rplyCharDeadline"] = r.time()
    q, p = r.u32(), r.u32()
    m["priority"], m["contentType"], m["version"] = r.u8(), r.ucs2(), r.u16()
    f = r.u8()
    m["deliveryReport"], m["readReport"] = f & 1, (f >> 1) & 1
    for k in ("from", "to", "cc", "bcc", "subject", "url"):
        m[k] = r.ucs2()
    m["downloadDate"], m["wap209DownloadDate"] = r.time(), r.time()
    d = r.u32()
    m["deliveryReports"] = []
    if d:
        if r.u16() != d:
            raise Damaged("delivery report count")
        m["deliveryReports"] = list(r.take(d))
    m["bProtected"], m["replyChargingId"] = r.u8(), r.ucs2()
    m["previouslySentBy"] = [(r.u32(), r.ucs2()) for _ in range(p)]
    if r.u16() != 16 * q:
        raise Damaged("previously-sent-date count")
    m["previouslySentDate"] = []
    for _ in range(q):
        m["previouslySentDate"].append((r.u32(), r.time()))
        r.take(2)
    return m


def read_index(data):
    """The records the store keeps at start, and whether the file is damaged
    (records from the first damaged one on are lost)."""
    r = Reader(data)
    out = []
    try:
        count = r.u32()
        while len(out) < count:
            n = r.u16()
            m = read_record(r.take(n)) if n else {"id": 0, "fileHandle": 0, "type": 0, "location": 0}
            if m["id"] != 0xFFFFFFFF:
                out.append(m)
    except Damaged:
        return out, True
    return out, False


def read_body(data):
    r = Reader(data)
    parts = r.u16()
    if parts == 0:
        return []
    r.u32()
    r.u32()
    out = []
    for _ in range(parts):
        no, x, n = r.u16(), r.u32(), r.u32()
        out.append((no, x, r.take(n)))
    return out


def seconds(t):
    _, y, mo, d, h, mi, s = t
    if mo == 0:
        return 0
    return calendar.timegm((y, mo, d, h, mi, s))


def list_store(root, mask=0xFFFFFFFF):
    """What the store lists after a start on this directory: records kept by
    the repair, newest first (equal times in index order)."""
    try:
        with open(os.path.join(root, "1", "1"), "rb") as f:
            recs, _ = read_index(f.read())
    except OSError:
        recs = []
    kept = []
    for m in recs:
        body = os.path.join(root, str(m["location"]), str(m["fileHandle"]))
        if m["fileHandle"]:
            if not os.path.exists(body):
                if m["location"] != 1:
                    continue
                m = dict(m, fileHandle=0, complete=0)
        elif m["location"] != 1:
            continue
        kept.append(m)
    sel = [m for m in kept if m.get("messageFlags", 0) & mask]
    return sorted(sel, key=lambda m: -seconds(m.get("timestamp", (0, 0, 0, 0, 0, 0, 0))))


EXPORT_TEXTS = ("transId", "serverMsgId", "from", "toList", "ccList", "bccList", "subject", "url",
                "replyChargingId", "applicationId")
EXPORT_FORM = [("type", "B"), ("timestampType", "B"), ("timestamp", "I"), ("location", "B"),
               ("messageFlags", "I"), ("read", "B"), ("complete", "B"), ("userFlag", "I"), ("transId", "T"),
               ("serverMsgId", "T"), ("msgClass", "B"), ("version", "I"), ("deliveryReport", "B"),
               ("readReport", "B"), ("bodySize", "I"), ("expiryTimeType", "B"), ("expiryTime", "I"),
               ("priority", "B"), ("from", "T"), ("toList", "T"), ("ccList", "T"), ("bccList", "T"),
               ("subject", "T"), ("url", "T"), ("retrieved", "B"), ("pendingAck", "B"), ("retrievalType", "B"),
               ("downloadDateType", "B"), ("downloadDate", "I"), ("wap209DownloadDateType", "B"),
               ("wap209DownloadDate", "I"), ("replyChargingId", "T"), ("rplyCharValue", "B"),
               ("rplyCharDeadlineType", "B"), ("rplyCharDeadline", "I"), ("rplyCharSize", "I"),
               ("applicationId", "T")]


def make_export(fields):
    """A portable record; absent fields are 0 or empty."""
    out = b""
    for k, f in EXPORT_FORM:
        v = fields.get(k)
        if f == "T":
            b = (v or "").encode("utf-8")
            out += struct.pack("<I", len(b)) + b
        else:
            out += struct.pack("<" + f, v or 0)
    return out


def read_export(data):
    r = Reader(data, big=False)
    out = {}
    for k, f in EXPORT_FORM:
        if f == "T":
            out[k] = r.take(r.u32()).decode("utf-8", "replace") or None
        else:
            out[k] = r.u8() if f == "B" else r.u32()
    return out


def main(argv):
    if len(argv) >= 3 and argv[1] == "list":
        mask = int(argv[3], 0) if len(argv) > 3 else 0xFFFFFFFF
        for m in list_store(argv[2], mask):
            t = m.get("timestamp", (0, 0, 0, 0, 0, 0, 0))
            print("%d %d %08x %04d-%02d-%02d %02d:%02d:%02d %s" % (
                m["id"], m["location"], m.get("messageFlags", 0), t[1], t[2], t[3], t[4], t[5], t[6],
                m.get("subject") or ""))
        return 0
    if len(argv) == 3 and argv[1] == "export":
        with open(argv[2], "rb") as f:
            for k, v in read_export(f.read()).items():
                print(k, v)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
