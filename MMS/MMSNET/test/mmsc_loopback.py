"""A small MMS server on loopback for the HTTP client's test: stored
messages by length and chunked, error statuses, and a POST whose header
lines are checked in order and whose body is answered with its length."""
import http.server
import sys

BODY = bytes((i * 7) & 0xFF for i in range(30000))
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
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            at = 0
            for n in (1, 1359, 1360, 1361, len(BODY) - 4081):
                self.wfile.write(b"%x\r\n" % n + BODY[at:at + n] + b"\r\n")
                at += n
            self.wfile.write(b"0\r\n\r\n")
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
        ok = names == POST_ORDER and data == BODY[:length]
        answer = b"\x8c\x81\x98abc\x00" if ok else b"bad"
        self.send_response(200 if ok else 400)
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
        self.close_connection = True


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
