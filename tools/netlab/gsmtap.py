"""GSMTAP on the virtual air interface: the 16-byte header, the downlink and uplink sockets.

Downlink blocks arrive on DL_GROUP:PORT, uplink goes to UL_GROUP:PORT with the uplink
flag set in the ARFCN field. Frame numbers follow the TDMA hyperframe."""
import select
import socket
import struct
import time

DL_GROUP = "239.193.23.1"
UL_GROUP = "239.193.23.2"
PORT = 4729
LOCAL = "127.0.0.1"
ARFCN = 871

VERSION = 2
HDR_WORDS = 4
HDR_LEN = HDR_WORDS * 4
TYPE_UM = 1
ARFCN_UPLINK = 0x4000
ARFCN_MASK = 0x3FFF

# channel sub-types
BCCH, CCCH, RACH, AGCH, PCH, SDCCH, SDCCH4, SDCCH8 = 1, 2, 3, 4, 5, 6, 7, 8
SACCH = 0x80

HYPERFRAME = 26 * 51 * 2048
IP_MULTICAST_ALL = 49

_HDR = struct.Struct("!BBBBHbbIBBBB")

# uplink frames of a combined CCCH+SDCCH/4 timeslot 0 that carry RACH (FN mod 51)
RACH_FN51 = frozenset([4, 5, *range(14, 37), 45, 46])


class Block:
    """One GSMTAP Um packet."""

    __slots__ = ("timeslot", "arfcn", "uplink", "signal", "snr", "fn", "sub_type", "sub_slot", "payload")

    def __str__(self):
        return "%s ts=%d fn=%d (%d) sub=%#x/%d %s" % (
            "UL" if self.uplink else "DL", self.timeslot, self.fn, self.fn % 51,
            self.sub_type, self.sub_slot, self.payload.hex(" "))


def parse(data):
    """The block in one datagram, or None when it is not a GSMTAP v2 Um packet."""
    if len(data) < HDR_LEN:
        return None
    ver, words, typ, ts, arfcn, sig, snr, fn, sub, _ant, ss, _res = _HDR.unpack_from(data)
    if ver != VERSION or typ != TYPE_UM or words < HDR_WORDS or len(data) < words * 4:
        return None
    b = Block()
    b.timeslot, b.arfcn, b.uplink = ts, arfcn & ARFCN_MASK, bool(arfcn & ARFCN_UPLINK)
    b.signal, b.snr, b.fn, b.sub_type, b.sub_slot = sig, snr, fn, sub, ss
    b.payload = bytes(data[words * 4:])
    return b


def header(timeslot, fn, sub_type, sub_slot=0, uplink=True, signal=-60, snr=30, arfcn=ARFCN):
    return _HDR.pack(VERSION, HDR_WORDS, TYPE_UM, timeslot, arfcn | (ARFCN_UPLINK if uplink else 0),
                     signal, snr, fn % HYPERFRAME, sub_type, 0, sub_slot, 0)


def open_downlink():
    """A socket that receives the downlink group only (never another station's uplink)."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.IPPROTO_IP, IP_MULTICAST_ALL, 0)
    s.bind((DL_GROUP, PORT))
    mreq = struct.pack("4s4s", socket.inet_aton(DL_GROUP), socket.inet_aton(LOCAL))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
    return s


def open_uplink():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(LOCAL))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)
    s.bind((LOCAL, 0))
    return s


def send(sock, hdr, payload):
    sock.sendto(hdr + payload, (UL_GROUP, PORT))


def receive(sock, deadline):
    """Next downlink block before the deadline (time.monotonic()), or None."""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        ready, _, _ = select.select([sock], [], [], left)
        if not ready:
            return None
        b = parse(sock.recv(2048))
        if b is not None and not b.uplink:
            return b


def next_rach_fn(fn, advance=2):
    """First RACH frame at least `advance` frames after fn."""
    f = fn + advance
    while f % 51 not in RACH_FN51:
        f += 1
    return f % HYPERFRAME


def request_reference(ra, fn):
    """Request Reference octets for an access burst: RA, T1'|T3 high, T3 low|T2."""
    t1, t2, t3 = (fn // 1326) % 32, fn % 26, fn % 51
    return bytes([ra, (t1 << 3) | (t3 >> 3), ((t3 & 7) << 5) | t2])


# L3 after the L2 pseudo length on CCCH/BCCH: protocol discriminator RR, then the message type
RR_PD = 0x06
MT_SI1, MT_SI2, MT_SI3, MT_SI4, MT_SI13 = 0x19, 0x1A, 0x1B, 0x1C, 0x00
MT_IMM_ASS = 0x3F


def rr_type(payload):
    """RR message type of an unacknowledged block (pseudo length, PD, type), or None."""
    if len(payload) < 3 or payload[1] & 0x0F != RR_PD:
        return None
    return payload[2]
