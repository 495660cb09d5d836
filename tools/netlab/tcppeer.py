#!/usr/bin/env python3
"""A TCP transfer each way between a PC and the GGSN's side of the test
network, with the SHA-256 and the time on both ends.

Server (in the network's namespace, until both transfers are served or its
lifetime ends):

    tcppeer.py serve [--bind 10.45.0.1] [--port 5001] [--size 32768] [--lifetime 900]

  port:   takes one upload: reads to the end, answers "sha256 octets seconds"
          (from the first octet to the end) and closes;
  port+1: sends one download of --size octets (seeded, the same every run)
          and closes; prints "down sha256 octets" once sent.

Client (on the PC):

    tcppeer.py fetch --host 10.45.0.1 [--port 5001] [--size 32768]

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


def serve(a):
    up = socket.create_server((a.bind, a.port), reuse_port=False)
    down = socket.create_server((a.bind, a.port + 1), reuse_port=False)
    end = time.monotonic() + a.lifetime
    for listener in (up, down):
        listener.settimeout(max(1.0, end - time.monotonic()))
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            print("no client", flush=True)
            return 1
        conn.settimeout(max(1.0, end - time.monotonic()))
        with conn:
            if listener is up:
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
                # Wait for the client's close so that nothing is cut.
                while conn.recv(4096):
                    pass
                print("down", hashlib.sha256(data).hexdigest(), len(data), flush=True)
    return 0


def fetch(a):
    data = payload(a.size, 1)
    with socket.create_connection((a.host, a.port), timeout=a.lifetime) as c:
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
    with socket.create_connection((a.host, a.port + 1), timeout=a.lifetime) as c:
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
    a = p.parse_args()
    return serve(a) if a.mode == "serve" else fetch(a)


if __name__ == "__main__":
    sys.exit(main())
