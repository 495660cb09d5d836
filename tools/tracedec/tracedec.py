#!/usr/bin/env python3
"""Decodes the trace UART's byte stream (the runner's --uart1 file:PATH
output) into one line per frame.

Every frame is 0xAA, type, 16-bit big-endian length L, L data bytes and a
checksum (two's complement of the byte sum of type, length and data). The
data of a trace frame is a message {length, transmitter, receiver, operation,
body}; in records from the ring the receiver holds the sequence number as two
base-255 digits.

  tools/tracedec/tracedec.py trace.bin            # every frame
  tools/tracedec/tracedec.py trace.bin --summary  # counts, gaps, losses only
  tools/tracedec/tracedec.py - < trace.bin        # from standard input

Shown: the processes (by name), operations, frame numbers, message bodies in
hexadecimal, application texts, General Defense frames and codes, checksum
errors, gaps in the sequence numbers and the saturation reports (records
lost in the handset). The exit code is 1 when a checksum error or a gap was
seen, else 0.
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PROCESS_HEADER = os.path.join(HERE, '..', '..', 'DRIV', 'rtke', 'rtkproc.h')

OPS = {
    0x3B00: 'TRA_SYS_ON_REQ', 0x3B08: 'TRA_SELECT_EVENT_REQ', 0x3B10: 'TRA_SYS_OFF_REQ',
    0x3B18: 'TRA_OFF_REQ', 0x3B30: 'TRA_APPL_ON_REQ', 0x3B38: 'TRA_APPL_OFF_REQ',
    0x3B4B: 'TRA_SATURATION_IND', 0x3B50: 'TRA_SYS_SEND_TO_PC', 0x3B58: 'TRA_APPL_SEND_TO_PC',
    0x3B60: 'TRA_ERR_SEND_TO_PC', 0x3B68: 'TRA_TIMEOUT_SEND_TO_PC', 0x3B70: 'TRA_START_ERROR_FRAME',
    0x3B83: 'TRA_START_BLOCKING_BUFFER_FRAME', 0x3B88: 'TRA_SYS_APPL_ON_REQ',
    0x3B90: 'TRA_VERSION_REQ', 0x3B98: 'TRA_VERSION_RSP', 0x3BC0: 'TRA_TARG_CONFIG',
    0x3BC8: 'TRA_START_PROC_TRACE', 0x3BD0: 'TRA_END_PROC_TRACE', 0x3BD8: 'TRA_IS_PROC_TRACE',
    0x3BF0: 'TRA_PROG_CNT_SEND_TO_PC', 0x3BF8: 'TRA_LNK_CNT_SEND_TO_PC',
    0x0077: 'SEPARATOR_END', 0x0075: 'SEPARATOR_LAST',
}
GD_OPS = {0x3B60, 0x3B70, 0x3B83, 0x3BF0, 0x3BF8, 0x0077, 0x0075}
# Records of the ring; a non-blocking General Defense report (0x3B60) is one
# too, while the crash dump's frames, built outside it, carry 0.
SEQ_OPS = {0x3B50, 0x3B58, 0x3B60, 0x3B68, 0x3B98, 0x3BC0, 0x3BD8}


def hexdump(b, limit=48):
    text = b[:limit].hex(' ')
    return text + (' ... (%d bytes)' % len(b) if len(b) > limit else '')


def process_names(path=PROCESS_HEADER):
    """Process names in number order, from the kernel's process list."""
    try:
        with open(path, encoding='utf-8') as f:
            text = f.read()
    except OSError:
        return []
    m = re.search(r'enum : u8 \{\s*(PROCESS_L1A.*?)RTK_NB_PROCESS_NAMES', text, re.S)
    if not m:
        return []
    body = re.sub(r'//[^\n]*', '', m.group(1))
    return [n.strip()[len('PROCESS_'):] for n in body.split(',') if n.strip()]


def split_frames(data):
    """Yields (offset, type, payload, checksum_ok) and ('skip', offset, n)
    for bytes that start no frame."""
    i, n = 0, len(data)
    skipped = 0
    while i < n:
        if data[i] != 0xAA:
            skipped += 1
            i += 1
            continue
        if skipped:
            yield ('skip', i - skipped, skipped)
            skipped = 0
        if i + 4 > n:
            yield ('cut', i, n - i)
            return
        length = data[i + 2] << 8 | data[i + 3]
        if i + 5 + length > n:
            yield ('cut', i, n - i)
            return
        frame = data[i:i + 5 + length]
        ok = sum(frame[1:]) & 0xFF == 0
        yield ('frame', i, frame[1], bytes(frame[4:4 + length]), ok)
        i += 5 + length
    if skipped:
        yield ('skip', n - skipped, skipped)


class Decoder:
    def __init__(self, names):
        self.names = names
        self.frames = self.bad = self.gaps = self.lost = self.lost_bytes = self.gd = 0
        self.next_seq = None
        self.reserved = set()

    def proc(self, ident):
        p, inst = ident & 0xFF, ident >> 8
        name = self.names[p] if p < len(self.names) else '%d' % p
        return '%s/%d' % (name, inst) if inst else name

    @staticmethod
    def op(code):
        return OPS.get(code, '0x%04X' % code)

    def check_seq(self, seq):
        note = ''
        if self.next_seq is not None and seq != self.next_seq:
            expected = self.next_seq
            while expected in self.reserved:
                self.reserved.discard(expected)
                expected = (expected + 1) % 65025
            if seq != expected:
                self.gaps += 1
                note = '  GAP: expected %d' % expected
        self.next_seq = (seq + 1) % 65025
        return note

    def body(self, code, b):
        if code in (0x3B50,) and len(b) >= 12:
            fn, level = int.from_bytes(b[0:4], 'big'), b[4]
            tx, rx, op = (int.from_bytes(b[k:k + 2], 'big') for k in (6, 8, 10))
            way = 'sent' if level & 0x0C else 'received'
            return 'fn %d %s L%d %s -> %s %s %s' % (fn, way, level if level < 4 else level >> 2, self.proc(tx),
                                                  self.proc(rx), self.op(op), hexdump(b[12:]))
        if code == 0x3B68 and len(b) >= 8:
            fn, timer = int.from_bytes(b[0:4], 'big'), int.from_bytes(b[4:8], 'big')
            return 'fn %d timer %s 0x%04X' % (fn, self.proc((timer >> 24) << 8 | (timer >> 16 & 0xFF)),
                                              timer & 0xFFFF)
        if code == 0x3B58 and len(b) >= 8:
            fn, c = int.from_bytes(b[0:4], 'big'), b[4]
            rest = b[8:]
            if c == 255 and rest and all(32 <= x < 127 or x in (9, 10, 13, 4, 0) for x in rest):
                return 'fn %d code 255 "%s"' % (fn, rest.rstrip(b'\x00\x04').decode('ascii', 'replace'))
            return 'fn %d code %d %s' % (fn, c, hexdump(rest))
        if code == 0x3B60 and len(b) >= 12:
            self.gd += 1
            fn, level, err = int.from_bytes(b[0:4], 'big'), b[6], int.from_bytes(b[8:12], 'big')
            kind = {1: 'blocking', 2: 'non-blocking'}.get(level, 'level %d' % level)
            return 'GENERAL DEFENSE fn %d %s 0x%08X' % (fn, kind, err)
        if code == 0x3B98:
            return '"%s"' % b.split(b'\x00')[0].decode('ascii', 'replace')
        if code == 0x3B4B and len(b) >= 16:
            first, last, count, size = (int.from_bytes(b[k:k + 4], 'big', signed=k >= 8) for k in (0, 4, 8, 12))
            self.lost += count
            self.lost_bytes += size
            return 'LOST %d records (%d bytes), fn %d..%d' % (count, size, first, last)
        return hexdump(b)

    def frame(self, offset, ftype, data, ok):
        self.frames += 1
        line = '%08X ' % offset
        if not ok:
            self.bad += 1
            line += 'CHECKSUM ERROR '
        if ftype != 2 or len(data) < 8:
            return line + 'type %d: %s' % (ftype, hexdump(data))
        length, tx, rx, code = (int.from_bytes(data[k:k + 2], 'big') for k in (0, 2, 4, 6))
        if length != len(data):
            line += '(length field %d) ' % length
        note = ''
        if code == 0x3B4B:
            self.reserved.add(rx)  # the report's number, skipped by the records
            line += '#%-5d ' % rx
        elif code in SEQ_OPS and (rx != 0 or self.next_seq in (None, 0)):
            seq = (rx >> 8) * 255 + (rx & 0xFF)
            note = self.check_seq(seq)
            line += '#%-5d ' % seq
        else:
            line += '       '
        text = '%s %s: %s' % (self.proc(tx), self.op(code), self.body(code, data[8:]))
        return line + text + note


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    ap.add_argument('file', help="the trace UART's output ('-': standard input)")
    ap.add_argument('--summary', action='store_true', help='only the counts, gaps and losses')
    a = ap.parse_args(argv)
    if a.file == '-':
        data = sys.stdin.buffer.read()
    else:
        try:
            with open(a.file, 'rb') as f:
                data = f.read()
        except OSError as e:
            print('tracedec: %s: %s' % (a.file, e.strerror), file=sys.stderr)
            return 2
    d = Decoder(process_names())
    out = []
    for item in split_frames(data):
        if item[0] == 'skip':
            out.append('%08X %d bytes outside any frame' % (item[1], item[2]))
        elif item[0] == 'cut':
            out.append('%08X frame cut short (%d bytes at the end)' % (item[1], item[2]))
        else:
            out.append(d.frame(*item[1:]))
    if not a.summary:
        for line in out:
            print(line)
    print('%d frames, %d checksum errors, %d sequence gaps, %d records lost (%d bytes), %d General Defense' %
          (d.frames, d.bad, d.gaps, d.lost, d.lost_bytes, d.gd))
    return 1 if d.bad or d.gaps else 0


if __name__ == '__main__':
    sys.exit(main())
