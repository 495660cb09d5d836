#!/usr/bin/env python3
"""The PC companion's file commands on the runner's pseudo-terminal, in real
time, as a PC program drives them: a 70,000-octet PNG uploaded into
"/Downloaded images" (AT+FSFW, 512-octet packets paced by "##>", the CRC-32
from zlib), listed with its size (AT+FSDL), downloaded back byte-identical
(AT+FSFR) and deleted (AT+FSFE); an upload with a wrong CRC leaves no file.
Then a 200 KB sound goes into "/Sounds/My sounds" and back: both transfers
are timed and printed in seconds and as a fraction of the line's raw rate
(115200 baud, 11,520 octets a second).

usage: handset_fs_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner is
missing."""
import os
import re
import struct
import sys
import tempfile
import time
import tty
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from handset_pbk_run import SKIP, Runner, fail  # noqa: E402

LINE_RATE = 115200 / 10  # octets a second, 8N1


def png(size):
    """A valid PNG of exactly `size` octets (a grey image, then a text chunk)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    w = h = 64
    raw = b"".join(b"\0" + bytes((x * 3 + y * 5) & 0xFF for x in range(w)) for y in range(h))
    head = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 0, 0, 0, 0))
    head += chunk(b"IDAT", zlib.compress(raw))
    end = chunk(b"IEND", b"")
    pad = size - len(head) - len(end) - 12
    seed = bytes((i * 7 + (i >> 9)) & 0x7F for i in range(pad))
    return head + chunk(b"tEXt", seed) + end


def read_until(fd, pattern, timeout):
    got = b""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            got += os.read(fd, 65536)
        except BlockingIOError:
            time.sleep(0.0005)
        if re.search(pattern, got):
            return got
    fail("waited for %r, got %r" % (pattern, got[-120:]))


def ask(fd, data, pattern, timeout=30.0):
    os.write(fd, data)
    return read_until(fd, pattern, timeout)


def upload(fd, name, data, crc=None):
    crc = zlib.crc32(data) if crc is None else crc
    t0 = time.monotonic()
    ask(fd, b'AT+FSFW=0,"%s",109,"",%d,%d\r' % (name, len(data), crc), rb"##>\r\n$")
    for at in range(0, len(data), 512):
        piece = data[at:at + 512]
        last = at + 512 >= len(data)
        os.write(fd, piece)
        if not last:
            read_until(fd, rb"\r\n##>\r\n$", 30)
    got = read_until(fd, rb"(OK|ERROR: \d+)\r\n$", 30)
    return got, time.monotonic() - t0


def download(fd, name, size):
    t0 = time.monotonic()
    head = ask(fd, b'AT+FSFR=0,"%s"\r' % name, rb"(#OK#|ERROR: \d+)\r\n$")
    m = re.search(rb',(\d+)#OK#\r\n$', head)
    if not m:
        fail("AT+FSFR %s: %r" % (name, head))
    data = b""
    k = 0
    while len(data) < size:
        n = min(512, size - len(data))
        prefix = b"\r\n+FSFR: %6d,%4d," % (n, k)
        os.write(fd, b"##>")
        p = b""
        deadline = time.monotonic() + 30
        while len(p) < len(prefix) + n + 6 and time.monotonic() < deadline:
            try:
                p += os.read(fd, 65536)
            except BlockingIOError:
                time.sleep(0.0005)
        if not p.startswith(prefix) or not p.endswith(b"#OK#\r\n") or len(p) != len(prefix) + n + 6:
            fail("packet %d of %s: %r" % (k, name, p[:40]))
        data += p[len(prefix):len(prefix) + n]
        k += 1
    if ask(fd, b"##>", rb"OK\r\n$") != b"\r\nOK\r\n":
        fail("end of the download")
    return data, int(m.group(1)), time.monotonic() - t0


def main():
    if len(sys.argv) < 2 or not os.path.exists(sys.argv[1]):
        print("SKIP: no runner")
        sys.exit(SKIP)
    with tempfile.TemporaryDirectory() as workdir:
        runner = Runner(sys.argv[1], workdir)
        try:
            m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
            if not m:
                fail("no pseudo-terminal")
            if not runner.wait_line(r"^network: registration state", 120):
                fail("not started")
            fd = os.open(m.group(1), os.O_RDWR | os.O_NOCTTY)
            tty.setraw(fd)
            os.set_blocking(fd, False)
            try:
                ask(fd, b"ATE0+CMEE=1\r", rb"OK\r\n$")
                if ask(fd, b'AT+FSCD="/Downloaded images"\r', rb"(OK|ERROR: \d+)\r\n$") != b"\r\nOK\r\n":
                    fail("AT+FSCD")
                picture = png(70000)
                got, wall = upload(fd, b"photo.png", picture)
                if got != b"\r\nOK\r\n":
                    fail("upload: %r" % got)
                print("FSFW 70,000 octets: %.2f s" % wall)
                got, _ = upload(fd, b"bad.png", picture[:3000], zlib.crc32(picture[:3000]) ^ 1)
                if got != b"\r\n+CME ERROR: 105\r\n":
                    fail("wrong CRC: %r" % got)
                listing = ask(fd, b'AT+FSDL="/Downloaded images"\r', rb"#OK#\r\n$")
                if b'+FSDL: 0,"photo.png",109,"",0,0,70000,0,' not in listing or b"bad.png" in listing:
                    fail("listing: %r" % listing)
                ask(fd, b"##>", rb"OK\r\n$")
                back, crc, wall = download(fd, b"photo.png", len(picture))
                if back != picture or crc != zlib.crc32(picture):
                    fail("the picture came back different")
                print("FSFR 70,000 octets: %.2f s" % wall)
                if ask(fd, b'AT+FSFE=0,"photo.png"\r', rb"(OK|ERROR: \d+)\r\n$") != b"\r\nOK\r\n":
                    fail("AT+FSFE")

                if ask(fd, b'AT+FSCD="/Sounds/My sounds"\r', rb"(OK|ERROR: \d+)\r\n$") != b"\r\nOK\r\n":
                    fail("AT+FSCD sounds")
                sound = b"MThd" + bytes((i * 31 + (i >> 11)) & 0xFF for i in range(200 * 1024 - 4))
                got, up = upload(fd, b"tune.mid", sound)
                if got != b"\r\nOK\r\n":
                    fail("sound upload: %r" % got)
                back, crc, down = download(fd, b"tune.mid", len(sound))
                if back != sound or crc != zlib.crc32(sound):
                    fail("the sound came back different")
                ask(fd, b'AT+FSFE=0,"tune.mid"\r', rb"(OK|ERROR: \d+)\r\n$")
                raw = len(sound) / LINE_RATE
                print("[ figures ] 200 KB sound: upload %.2f s (%.0f %% of the line's rate), "
                      "download %.2f s (%.0f %%)" % (up, 100 * raw / up, down, 100 * raw / down))
            finally:
                os.close(fd)
        finally:
            runner.stop()
    print("PASS")


if __name__ == "__main__":
    main()
