"""A small MMS server on loopback for the HTTP client's test: a stored
30,000-byte m-send-req served by length and chunked, error statuses, a
path that never answers, and a POST whose header lines are checked in
order and whose body must equal the stored PDU."""
import http.server
import sys


def uintvar(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def send_req(total):
    """An m-send-req of `total` bytes: one text/plain part filling the rest."""
    head = (b"\x8c\x80\x98T1\x00\x8d\x90\x89\x01\x81\x97+1002/TYPE=PLMN\x00"
            b"\x96Hello\x00\x84\xa3\x01\x01")
    n = total - len(head) - 1
    n -= len(uintvar(n))
    return head + uintvar(n) + b"\x83" + bytes(ord("a") + i % 26 for i in range(n))


BODY = send_req(30000)
BIG = send_req(100000)
POST_ORDER = ["Host", "Accept", "Content-Type", "Content-Length", "x-wap-profile", "User-Agent"]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/len":
            self.send_response(200)
            self.send_header("Content-Type", "application/vnd.wap.mms-message")
            self.send_header("Content-Length", str(len(BODY)))
            self.end_headers()
            self.wfile.write(BODY)
        elif self.path == "/chunked":
            self.send_response(200)
            self.send_header("Content-Type", "application/vnd.wap.mms-message")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            at = 0
            for n in (1, 1359, 1360, 1361, len(BODY) - 4081):
                self.wfile.write(b"%x\r\n" % n + BODY[at:at + n] + b"\r\n")
                at += n
            self.wfile.write(b"0\r\n\r\n")
        elif self.path == "/big":
            self.send_response(200)
            self.send_header("Content-Type", "application/vnd.wap.mms-message")
            self.send_header("Content-Length", str(len(BIG)))
            self.end_headers()
            self.wfile.write(BIG)
        elif self.path == "/silent":
            self.rfile.read(1)  # until the client closes
        else:
            code = {"/404": 404, "/500": 500, "/503": 503}.get(self.path, 404)
            self.send_response(code)
            self.send_header("Content-Length", "0")
            self.end_headers()
        self.close_connection = True

    def do_POST(self):
        names = [k for k in self.headers.keys()]
        length = int(self.headers["Content-Length"])
        data = self.rfile.read(length)
        ok = names == POST_ORDER and data == (BIG if self.path == "/big" else BODY)
        answer = b"\x8c\x81\x98abc\x00" if ok else b"bad"
        self.send_response(200 if ok else 400)
        self.send_header("Content-Type", "application/vnd.wap.mms-message")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
        self.close_connection = True


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
