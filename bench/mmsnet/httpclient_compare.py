"""The same two responses as mmsnet_bench's BM_Response (100,000 body bytes
by Content-Length, and chunked in 1,360-byte chunks) parsed by Python's
http.client: status line, headers and the whole body, in MB/s of response
bytes (the figure BM_Response is compared with)."""
import http.client
import io
import timeit

BODY = b"b" * 100000


def response(chunked):
    if not chunked:
        return (b"HTTP/1.1 200 OK\r\nContent-Type: application/vnd.wap.mms-message\r\n"
                b"Content-Length: %d\r\n\r\n" % len(BODY)) + BODY
    out = [b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"]
    for at in range(0, len(BODY), 1360):
        piece = BODY[at:at + 1360]
        out.append(b"%x\r\n" % len(piece) + piece + b"\r\n")
    out.append(b"0\r\n\r\n")
    return b"".join(out)


class Sock:
    def __init__(self, data):
        self.data = data

    def makefile(self, mode):
        return io.BufferedReader(io.BytesIO(self.data), 1360)


def parse(data):
    r = http.client.HTTPResponse(Sock(data))
    r.begin()
    body = r.read()
    assert r.status == 200 and body == BODY
    return body


for chunked in (False, True):
    data = response(chunked)
    n = 200
    t = timeit.timeit(lambda: parse(data), number=n) / n
    print(f"http.client {'chunked' if chunked else 'length '}: {t * 1e6:.0f} us, {len(data) / t / 1e6:.0f} MB/s")
