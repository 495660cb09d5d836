#!/usr/bin/env python3
"""Reader of the EMS layer's file-store image (64 slots, big-endian words).

  emsstore.py list IMAGE     checks the checksum and the header, then prints
                             one line per live slot in slot order:
                             slot type kind reference sequence/total flags
                             mailbox extra time offset size
  emsstore.py header IMAGE   FreeBytes, ContiguousBytes, NextOffset

Exits 1 with a message when the image is damaged.
"""
import struct
import sys

SLOTS, SLOT_SIZE, HEADER = 64, 24, 16 + 64 * 24
SLOT = struct.Struct(">BBBxHBBIIIBB2x")


class Damaged(Exception):
    pass


def checksum(image):
    words = struct.unpack(">%dI" % ((len(image) - 4) // 4), image[4:4 + (len(image) - 4) // 4 * 4])
    return 1 if not any(words) else sum(words) & 0xFFFFFFFF


def read(image):
    if len(image) < HEADER or len(image) % 4:
        raise Damaged("an image of %d bytes" % len(image))
    stored, free, contiguous, nxt = struct.unpack_from(">IIII", image, 0)
    if stored != checksum(image):
        raise Damaged("checksum %08x, computed %08x" % (stored, checksum(image)))
    data = len(image) - HEADER
    if nxt + contiguous > data or contiguous > free:
        raise Damaged("header words past the data area")
    slots = []
    for i in range(SLOTS):
        flags, typ, kind, ref, seq, total, time, offset, size, extra, mailbox = SLOT.unpack_from(
            image, 16 + i * SLOT_SIZE)
        if typ == 0:
            continue
        if offset + size > data:
            raise Damaged("slot %d runs past the data area" % i)
        slots.append(dict(slot=i, type=typ, kind=kind, reference=ref, sequence=seq, total=total, flags=flags,
                          mailbox=mailbox, extra=extra, time=time, offset=offset, size=size))
    return (free, contiguous, nxt), slots


def main(argv):
    if len(argv) != 3 or argv[1] not in ("list", "header"):
        print(__doc__.strip())
        return 0 if len(argv) > 1 and argv[1] in ("-h", "--help") else 2
    with open(argv[2], "rb") as f:
        image = f.read()
    try:
        header, slots = read(image)
    except Damaged as e:
        print("damaged: %s" % e, file=sys.stderr)
        return 1
    if argv[1] == "header":
        print("%d %d %d" % header)
        return 0
    for s in slots:
        print("%(slot)d %(type)d %(kind)d %(reference)d %(sequence)d/%(total)d %(flags)d %(mailbox)d %(extra)d "
              "%(time)d %(offset)d %(size)d" % s)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
