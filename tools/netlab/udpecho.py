#!/usr/bin/env python3
"""UDP echo on the GGSN's side of the test network: every datagram goes back
to its sender unchanged. Runs in the network's namespace until killed or
until its lifetime ends.

    udpecho.py [--bind 10.45.0.1] [--port 7] [--lifetime 600]
"""
import argparse
import socket
import time


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bind", default="10.45.0.1")
    p.add_argument("--port", type=int, default=7)
    p.add_argument("--lifetime", type=float, default=600.0)
    a = p.parse_args()
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((a.bind, a.port))
    end = time.monotonic() + a.lifetime
    while time.monotonic() < end:
        s.settimeout(max(0.1, end - time.monotonic()))
        try:
            data, peer = s.recvfrom(65535)
        except socket.timeout:
            continue
        s.sendto(data, peer)


if __name__ == "__main__":
    main()
