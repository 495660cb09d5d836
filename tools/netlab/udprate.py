#!/usr/bin/env python3
"""UDP at a set rate on the GGSN's side of the test network, for throughput
figures. Runs in the network's namespace.

    udprate.py send --to ADDR [--port 40001] [--size 1400] --kbit R --seconds S
        datagrams of SIZE octets to ADDR:PORT, R kbit/s of IP octets
        (UDP and IP headers counted), for S seconds
    udprate.py count [--bind 10.45.0.1] [--port 9] --seconds S
        counts what arrives until S seconds after the first datagram (or
        S seconds with none), then prints "datagrams octets span": the IP
        octets after the first datagram's and the seconds from its arrival
        to the last one's
"""
import argparse
import socket
import sys
import time

IP_UDP = 28


def send(a):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    payload = bytes(i & 0xFF for i in range(a.size))
    gap = (a.size + IP_UDP) * 8 / (a.kbit * 1000.0)
    start = time.monotonic()
    n = 0
    while True:
        due = start + n * gap
        if due - start >= a.seconds:
            break
        wait = due - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        s.sendto(payload, (a.to, a.port))
        n += 1
    return 0


def count(a):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((a.bind, a.port))
    end = time.monotonic() + a.seconds
    first = last = None
    n = octets = 0
    while time.monotonic() < end:
        s.settimeout(max(0.05, end - time.monotonic()))
        try:
            data = s.recv(65535)
        except socket.timeout:
            continue
        now = time.monotonic()
        n += 1
        if first is None:
            first = now
            end = now + a.seconds
        else:
            octets += len(data) + IP_UDP
        last = now
    print("%d %d %.3f" % (n, octets, (last - first) if first else 0.0), flush=True)
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    s = sub.add_parser("send")
    s.add_argument("--to", required=True)
    s.add_argument("--port", type=int, default=40001)
    s.add_argument("--size", type=int, default=1400)
    s.add_argument("--kbit", type=float, required=True)
    s.add_argument("--seconds", type=float, required=True)
    c = sub.add_parser("count")
    c.add_argument("--bind", default="10.45.0.1")
    c.add_argument("--port", type=int, default=9)
    c.add_argument("--seconds", type=float, required=True)
    a = p.parse_args()
    if a.cmd == "send" and not (0 < a.size <= 1472 and a.kbit > 0 and a.seconds > 0):
        p.error("size 1 to 1472, kbit and seconds above 0")
    return send(a) if a.cmd == "send" else count(a)


if __name__ == "__main__":
    sys.exit(main())
