#!/usr/bin/env python3
"""A TCP transfer each way between a PC and the GGSN's side of the test
network, with the SHA-256 and the time on both ends.

Server (in the network's namespace, until both transfers are served or its
lifetime ends):

    tcppeer.py serve [--bind 10.45.0.1] [--port 5001] [--size 32768] [--lifetime 900] [--window N]

  port:   takes one upload: reads to the end, answers "sha256 octets seconds"
          (from the first octet to the end) and closes;
  port+1: sends one download of --size octets (seeded, the same every run),
          prints "down sha256 octets" and closes once the client has.

Client (on the PC):

    tcppeer.py fetch --host 10.45.0.1 [--port 5001] [--size 32768] [--window N]

  uploads --size octets, prints the server's answer as "up ...", then
  downloads and prints "down sha256 octets seconds" (connect to the end)
  and "upsent sha256" of what it sent.
"""
import argparse
import hashlib
import random
import socket
import sys
import time


def payload(size, seed):
    return random.Random(seed).randbytes(size)


def listener(host, port, window):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if window:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, window)
    s.bind((host, port))
    s.listen(1)
    return s


def connect(host, port, window, timeout):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if window:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, window)
    s.settimeout(timeout)
    s.connect((host, port))
    return s


def serve(a):
    up = listener(a.bind, a.port, a.window)
    down = listener(a.bind, a.port + 1, a.window)
    end = time.monotonic() + a.lifetime
    for lsock in (up, down):
        lsock.settimeout(max(1.0, end - time.monotonic()))
        try:
            conn, _ = lsock.accept()
        except socket.timeout:
            print("no client", flush=True)
            return 1
        conn.settimeout(max(1.0, end - time.monotonic()))
        with conn:
            if lsock is up:
                h, n, t0 = hashlib.sha256(), 0, None
                while True:
                    b = conn.recv(65536)
                    if not b:
                        break
                    if t0 is None:
                        t0 = time.monotonic()
                    h.update(b)
                    n += len(b)
                took = time.monotonic() - t0 if t0 is not None else 0.0
                conn.sendall(("%s %d %.3f\n" % (h.hexdigest(), n, took)).encode())
                print("up", h.hexdigest(), n, "%.3f" % took, flush=True)
            else:
                data = payload(a.size, 2)
                conn.sendall(data)
                conn.shutdown(socket.SHUT_WR)
                print("down", hashlib.sha256(data).hexdigest(), len(data), flush=True)
                # Wait for the client's close so that nothing is cut.
                while conn.recv(4096):
                    pass
    return 0


def fetch(a):
    data = payload(a.size, 1)
    with connect(a.host, a.port, a.window, a.lifetime) as c:
        c.sendall(data)
        c.shutdown(socket.SHUT_WR)
        answer = b""
        while True:
            b = c.recv(4096)
            if not b:
                break
            answer += b
    print("upsent", hashlib.sha256(data).hexdigest(), len(data), flush=True)
    print("up", answer.decode(errors="replace").strip(), flush=True)
    t0 = time.monotonic()
    h, n = hashlib.sha256(), 0
    with connect(a.host, a.port + 1, a.window, a.lifetime) as c:
        while True:
            b = c.recv(65536)
            if not b:
                break
            h.update(b)
            n += len(b)
    print("down", h.hexdigest(), n, "%.3f" % (time.monotonic() - t0), flush=True)
    return 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("mode", choices=["serve", "fetch"])
    p.add_argument("--bind", default="10.45.0.1")
    p.add_argument("--host", default="10.45.0.1")
    p.add_argument("--port", type=int, default=5001)
    p.add_argument("--size", type=int, default=32768)
    p.add_argument("--lifetime", type=float, default=900.0)
    p.add_argument("--window", type=int, default=0, help="receive buffer of each side's sockets (0: the system's)")
    a = p.parse_args()
    return serve(a) if a.mode == "serve" else fetch(a)


if __name__ == "__main__":
    sys.exit(main())
