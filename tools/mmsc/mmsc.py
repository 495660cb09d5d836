#!/usr/bin/env python3
"""The project's test MMSC: a small HTTP/1.1 server (standard library only).

POST of an m-send-req: the HTTP headers and the PDU's headers are checked,
the message is stored and m-send-conf answers. GET of a stored message's
content location answers m-retrieve-conf. Every phone-number recipient gets
an m-notification-ind as WAP push in binary SMS: sent through an SMPP
link to the test network's MSC when one is given, else handed to the
caller (a callback, a spool folder, or both).

    mmsc.py --listen 127.0.0.1:0 [--url-base URL] [--spool DIR]
            [--smpp HOST:PORT --smpp-system-id ID] (password: $MMSC_SMPP_PASSWORD)

Prints the port it listens on as its first line.
"""
import argparse
import http.server
import itertools
import logging
import os
import re
import socket
import socketserver
import struct
import sys
import threading
import time

MMS_TYPE = "application/vnd.wap.mms-message"
MAX_PDU = 300 * 1024  # larger posts are refused (413)

# Header field codes (the well-known ones with 0x80 set).
BCC, CC, CONTENT_LOCATION, CONTENT_TYPE, DATE = 0x81, 0x82, 0x83, 0x84, 0x85
DELIVERY_REPORT, EXPIRY, FROM, MESSAGE_CLASS, MESSAGE_ID = 0x86, 0x88, 0x89, 0x8A, 0x8B
MESSAGE_TYPE, MMS_VERSION, MESSAGE_SIZE, RESPONSE_STATUS = 0x8C, 0x8D, 0x8E, 0x92
STATUS, SUBJECT, TO, TRANSACTION_ID = 0x95, 0x96, 0x97, 0x98

# Message types.
SEND_REQ, SEND_CONF, NOTIFICATION_IND, NOTIFYRESP_IND = 0x80, 0x81, 0x82, 0x83
RETRIEVE_CONF, ACKNOWLEDGE_IND, DELIVERY_IND = 0x84, 0x85, 0x86
# X-Mms-Status values.
STATUS_RETRIEVED = 0x81
YES = 0x80

# Response statuses (version 1.0 values).
OK, ERROR_UNSPECIFIED, ERROR_FORMAT_CORRUPT, ERROR_ADDRESS_UNRESOLVED = 0x80, 0x81, 0x83, 0x84

VERSION_1_0 = 0x90
INSERT_ADDRESS = 0x81
ADDRESS_PRESENT = 0x80

log = logging.getLogger("mmsc")


class PduError(ValueError):
    """A PDU that cannot be read: what and where."""


# ---- reading ----------------------------------------------------------------

def _uintvar(b, at):
    v = 0
    for _ in range(5):
        if at >= len(b):
            raise PduError("uintvar cut at %d" % at)
        c = b[at]
        at += 1
        v = (v << 7) | (c & 0x7F)
        if not c & 0x80:
            if v > 0xFFFFFFFF:
                raise PduError("uintvar over 32 bits")
            return v, at
    raise PduError("uintvar longer than 5 octets")


def _value_end(b, at):
    """End of the generic header value starting at `at`."""
    if at >= len(b):
        raise PduError("value missing at %d" % at)
    c = b[at]
    if c < 31:
        end = at + 1 + c
    elif c == 31:
        n, at2 = _uintvar(b, at + 1)
        end = at2 + n
    elif c < 128:
        end = b.find(b"\0", at)
        if end < 0:
            raise PduError("text without end at %d" % at)
        end += 1
    else:
        end = at + 1
    if end > len(b):
        raise PduError("value longer than the PDU at %d" % at)
    return end


def _text(raw):
    if not raw or raw[-1] != 0:
        raise PduError("text expected")
    if raw[0] == 0x7F:  # quote
        raw = raw[1:]
    return raw[:-1].decode("utf-8", "replace")


def _length_prefix(raw):
    """(length, start) of a value-length; PduError when there is none."""
    if not raw or raw[0] > 31:
        raise PduError("value-length expected")
    n, start = _uintvar(raw, 1) if raw[0] == 31 else (raw[0], 1)
    if start + n != len(raw) or n == 0:
        raise PduError("value-length %d does not fit" % n)
    return n, start


def _encoded_string(raw):
    """Text, or value-length charset text."""
    if raw and raw[0] <= 31:
        _, start = _length_prefix(raw)
        body = raw[start:]
        if body[0] & 0x80:  # charset as short integer
            body = body[1:]
        elif body[0] < 31:  # as long integer
            body = body[1 + body[0]:]
        return _text(body)
    return _text(raw)


def parse_pdu(b):
    """Headers [(code, raw value)] in order and the body (after Content-Type,
    which the body keeps as its first bytes)."""
    b = bytes(b)
    headers = []
    at = 0
    while at < len(b):
        code = b[at]
        if code & 0x80 == 0:
            raise PduError("application header 0x%02x at %d not taken" % (code, at))
        end = _value_end(b, at + 1)
        headers.append((code, b[at + 1:end]))
        if code == CONTENT_TYPE:
            return headers, b[at:]
        at = end
    return headers, b""


def header(headers, code):
    for c, v in headers:
        if c == code:
            return v
    return None


def address(raw):
    """From: None for insert-address, else the address text."""
    _, start = _length_prefix(raw)
    token = raw[start]
    if token == INSERT_ADDRESS:
        return None
    if token != ADDRESS_PRESENT:
        raise PduError("From token 0x%02x" % token)
    return _encoded_string(raw[start + 1:])


def msisdn(addr):
    """The digits of "+1002/TYPE=PLMN"; None for any other kind."""
    m = re.fullmatch(r"\+?([0-9]{1,20})/TYPE=PLMN", addr)
    return m.group(1) if m else None


def check_send_req(headers):
    """What is wrong with an m-send-req's headers; None when nothing."""
    codes = [c for c, _ in headers]
    if codes[:3] != [MESSAGE_TYPE, TRANSACTION_ID, MMS_VERSION]:
        return "message type, transaction id and version must come first"
    if headers[0][1] != bytes([SEND_REQ]):
        return "not an m-send-req"
    if headers[2][1][0] & 0xF0 != 0x90:
        return "version %02x not 1.x" % headers[2][1][0]
    if FROM not in codes:
        return "no From"
    if not {TO, CC, BCC} & set(codes):
        return "no recipient"
    if codes[-1] != CONTENT_TYPE:
        return "Content-Type missing or not last"
    return None


# ---- writing ----------------------------------------------------------------

def _txt(s):
    b = s.encode("utf-8")
    if b and b[0] >= 0x80:
        b = b"\x7f" + b
    return b + b"\0"


def _long(n):
    raw = n.to_bytes(max(1, (n.bit_length() + 7) // 8), "big")
    return bytes([len(raw)]) + raw


def _uintvar_bytes(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def _from_value(addr):
    inner = bytes([ADDRESS_PRESENT]) + _txt(addr)
    return bytes([len(inner)]) + inner


def send_conf(tid, status, message_id=None):
    out = bytes([MESSAGE_TYPE, SEND_CONF, TRANSACTION_ID]) + tid
    out += bytes([MMS_VERSION, VERSION_1_0, RESPONSE_STATUS, status])
    if message_id is not None:
        out += bytes([MESSAGE_ID]) + _txt(message_id)
    return out


def notification_ind(msg, location, expiry=7 * 24 * 3600):
    out = bytes([MESSAGE_TYPE, NOTIFICATION_IND, TRANSACTION_ID]) + _txt("N" + msg.id)
    out += bytes([MMS_VERSION, VERSION_1_0, FROM]) + _from_value(msg.sender)
    if msg.subject is not None:
        out += bytes([SUBJECT]) + msg.subject
    out += bytes([MESSAGE_CLASS, 0x80, MESSAGE_SIZE]) + _long(len(msg.pdu))
    delta = bytes([0x81]) + _long(expiry)
    out += bytes([EXPIRY, len(delta)]) + delta
    out += bytes([CONTENT_LOCATION]) + _txt(location)
    return out


def retrieve_conf(msg):
    out = bytes([MESSAGE_TYPE, RETRIEVE_CONF, TRANSACTION_ID]) + _txt("R" + msg.id)
    out += bytes([MMS_VERSION, VERSION_1_0, MESSAGE_ID]) + _txt(msg.id)
    out += bytes([DATE]) + _long(msg.date)
    out += bytes([FROM]) + _from_value(msg.sender)
    for code, raw in msg.headers:
        if code in (TO, CC, SUBJECT, MESSAGE_CLASS, DELIVERY_REPORT):
            out += bytes([code]) + raw
    return out + msg.body


def delivery_ind(msg, to, status=STATUS_RETRIEVED):
    """The sender's delivery report: `to` has the message (`status`)."""
    out = bytes([MESSAGE_TYPE, DELIVERY_IND, MMS_VERSION, VERSION_1_0, MESSAGE_ID]) + _txt(msg.id)
    out += bytes([TO]) + _txt(to) + bytes([DATE]) + _long(int(time.time()))
    return out + bytes([STATUS, status])


def wap_push(pdu, tid=0):
    """Connectionless WSP push of an MMS PDU to the MMS user agent."""
    hdr = bytes([0x80 | 0x3E, 0xAF, 0x84])  # application/vnd.wap.mms-message, app id mms.ua
    return bytes([tid & 0xFF, 0x06]) + _uintvar_bytes(len(hdr)) + hdr + pdu


_ref = itertools.count(1)


def sms_segments(push):
    """User data (with UDH) of the binary SMS that carry `push` to port 2948."""
    ports = b"\x05\x04\x0b\x84\x23\xf0"
    if 1 + len(ports) + len(push) <= 140:
        return [bytes([len(ports)]) + ports + push]
    room = 140 - 1 - len(ports) - 5
    parts = [push[i:i + room] for i in range(0, len(push), room)]
    if len(parts) > 255:
        raise ValueError("push too long for SMS")
    ref = next(_ref) & 0xFF
    out = []
    for n, part in enumerate(parts, 1):
        ies = ports + bytes([0x00, 0x03, ref, len(parts), n])
        out.append(bytes([len(ies)]) + ies + part)
    return out


# ---- delivery -----------------------------------------------------------------

class Handoff:
    """Keeps the pushes for the caller: a list, a callback, a spool folder
    (one file per SMS, name "<msisdn>-<n>.ud", the user data as hex)."""

    def __init__(self, callback=None, spool=None):
        self.sent = []
        self.callback = callback
        self.spool = spool
        self._n = itertools.count(1)

    def deliver(self, to, user_data):
        self.sent.append((to, user_data))
        if self.spool:
            path = os.path.join(self.spool, "%s-%d.ud" % (to, next(self._n)))
            with open(path + ".tmp", "w") as f:
                f.write(user_data.hex() + "\n")
            os.replace(path + ".tmp", path)
        if self.callback:
            self.callback(to, user_data)
        return True


class SmppError(IOError):
    pass


class Smpp:
    """An SMPP 3.4 transmitter: submit_sm of binary SMS with UDH."""

    BIND_TRANSMITTER, BIND_TRANSMITTER_RESP = 0x00000002, 0x80000002
    SUBMIT_SM, SUBMIT_SM_RESP = 0x00000004, 0x80000004
    UNBIND = 0x00000006

    def __init__(self, host, port, system_id, password, source="1000", timeout=5.0):
        self.host, self.port = host, port
        self.system_id, self._password = system_id, password
        self.source = source
        self.timeout = timeout
        self._seq = itertools.count(1)
        self._sock = None

    def _pdu(self, cmd, body):
        seq = next(self._seq)
        return seq, struct.pack(">IIII", 16 + len(body), cmd, 0, seq) + body

    def _read(self, n):
        out = b""
        while len(out) < n:
            got = self._sock.recv(n - len(out))
            if not got:
                raise SmppError("SMPP peer closed")
            out += got
        return out

    def _call(self, cmd, body, want):
        seq, pdu = self._pdu(cmd, body)
        self._sock.sendall(pdu)
        while True:
            length, rcmd, status, rseq = struct.unpack(">IIII", self._read(16))
            if length < 16 or length > 4096:
                raise SmppError("SMPP length %d" % length)
            self._read(length - 16)
            if rcmd == want and rseq == seq:
                if status != 0:
                    raise SmppError("SMPP command 0x%08x status %d" % (cmd, status))
                return

    def _bind(self):
        self._sock = socket.create_connection((self.host, self.port), timeout=self.timeout)
        body = (self.system_id.encode() + b"\0" + self._password.encode() + b"\0" + b"\0" +
                bytes([0x34, 0, 0]) + b"\0")
        self._call(self.BIND_TRANSMITTER, body, self.BIND_TRANSMITTER_RESP)
        log.info("SMPP bound to %s:%d as %s", self.host, self.port, self.system_id)

    def deliver(self, to, user_data):
        if len(user_data) > 254:
            raise ValueError("user data over 254 octets")
        if self._sock is None:
            self._bind()
        body = (b"\0" + bytes([1, 1]) + self.source.encode() + b"\0" + bytes([1, 1]) + to.encode() + b"\0" +
                bytes([0x40, 0, 0]) + b"\0" + b"\0" + bytes([0, 0, 0x04, 0, len(user_data)]) + user_data)
        try:
            self._call(self.SUBMIT_SM, body, self.SUBMIT_SM_RESP)
        except (OSError, struct.error):
            self.close()
            raise
        return True

    def close(self):
        if self._sock is not None:
            try:
                self._sock.sendall(self._pdu(self.UNBIND, b"")[1])
            except OSError:
                pass
            self._sock.close()
            self._sock = None


# ---- the server -------------------------------------------------------------------

class Message:
    def __init__(self, mid, headers, body, pdu, sender, recipients):
        self.id = mid
        self.headers = headers
        self.body = body
        self.pdu = pdu
        self.sender = sender
        self.subject = header(headers, SUBJECT)
        self.date = int(time.time())
        self.recipients = recipients


class Mmsc:
    """The store and the rules; the HTTP side is in Handler."""

    def __init__(self, url_base, delivery, default_sender="+1000/TYPE=PLMN", send_status=OK, chunks=()):
        self.url_base = url_base.rstrip("/")
        self.delivery = delivery
        self.default_sender = default_sender
        self.send_status = send_status  # of every well-formed m-send-req; not OK: nothing stored
        self.chunks = tuple(chunks)  # GET answers chunked in these sizes (cycled); empty: by length
        self.post_status = None  # an HTTP status every POST gets instead, for failure tests
        self.messages = {}
        self.received = []  # (message type, transaction id) of every PDU taken
        self._ids = itertools.count(1)
        self._lock = threading.Lock()

    def location(self, mid):
        return "%s/m/%s" % (self.url_base, mid)

    def take(self, pdu):
        """A posted PDU: (HTTP status, answer body)."""
        try:
            headers, body = parse_pdu(pdu)
        except PduError as e:
            log.warning("unreadable PDU (%d octets): %s; it starts %s", len(pdu), e, bytes(pdu[:96]).hex())
            return 400, b""
        kind = header(headers, MESSAGE_TYPE)
        tid = header(headers, TRANSACTION_ID)
        with self._lock:
            self.received.append((kind[0] if kind else None, tid))
        if kind in (bytes([NOTIFYRESP_IND]), bytes([ACKNOWLEDGE_IND])):
            log.info("%s for %r", "m-notifyresp-ind" if kind[0] == NOTIFYRESP_IND else "m-acknowledge-ind", tid)
            status = header(headers, STATUS)
            if kind[0] == ACKNOWLEDGE_IND or status == bytes([STATUS_RETRIEVED]):
                self._report(tid)
            return 200, b""
        if kind != bytes([SEND_REQ]) or tid is None:
            log.warning("PDU of type %r taken for no transaction", kind)
            return 400, b""
        why = check_send_req(headers)
        sender = None
        if why is None:
            try:
                sender = address(header(headers, FROM)) or self.default_sender
                msg_recipients = [_encoded_string(r) for c, r in headers if c in (TO, CC, BCC)]
            except PduError as e:
                why = str(e)
        if why is not None:
            log.warning("m-send-req %r refused: %s", tid, why)
            return 200, send_conf(tid, ERROR_FORMAT_CORRUPT)
        phones = [m for m in (msisdn(r) for r in msg_recipients) if m]
        if not phones:
            log.warning("m-send-req %r: no phone-number recipient in %r", tid, msg_recipients)
            return 200, send_conf(tid, ERROR_ADDRESS_UNRESOLVED)
        if self.send_status != OK:
            log.info("m-send-req %r answered with status 0x%02x", tid, self.send_status)
            return 200, send_conf(tid, self.send_status)
        with self._lock:
            mid = "%08d" % next(self._ids)
            msg = Message(mid, headers, body, bytes(pdu), sender, msg_recipients)
            self.messages[mid] = msg
        subject = header(headers, SUBJECT)
        try:
            subject = _encoded_string(subject) if subject else ""
        except (PduError, IndexError):
            subject = repr(subject)
        log.info("m-send-req %r stored as %s: %d octets, from %s to %s, subject %r", tid, mid, len(pdu), sender, phones,
                 subject)
        push = wap_push(notification_ind(msg, self.location(mid)), tid=int(mid) & 0xFF)
        for to in phones:
            for ud in sms_segments(push):
                try:
                    self.delivery.deliver(to, ud)
                except (OSError, ValueError) as e:
                    log.error("push to %s not delivered: %s", to, e)
                    break
        return 200, send_conf(tid, OK, mid)

    def _report(self, tid):
        """A delivery report to the sender when the message asked for one:
        the recipient's answer names it by the notification's or the
        m-retrieve-conf's transaction id ("N" or "R" and the message id)."""
        m = re.fullmatch(rb"[NR]([0-9]{8})\0", tid or b"")
        msg = self.messages.get(m.group(1).decode()) if m else None
        if msg is None or header(msg.headers, DELIVERY_REPORT) != bytes([YES]) or msisdn(msg.sender) is None:
            return
        to = next((r for r in msg.recipients if msisdn(r)), None)
        if to is None:
            return
        push = wap_push(delivery_ind(msg, to), tid=int(msg.id) & 0xFF)
        for ud in sms_segments(push):
            try:
                self.delivery.deliver(msisdn(msg.sender), ud)
            except (OSError, ValueError) as e:
                log.error("delivery report to %s not delivered: %s", msg.sender, e)
                return
        log.info("delivery report for %s to %s", msg.id, msg.sender)

    def fetch(self, path):
        """(HTTP status, m-retrieve-conf) for a GET path."""
        m = re.fullmatch(r"/m/([0-9]{1,12})", path)
        msg = self.messages.get(m.group(1)) if m else None
        if msg is None:
            return 404, b""
        log.info("message %s retrieved", msg.id)
        return 200, retrieve_conf(msg)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "mmsc/1"
    mmsc = None  # set by serve()

    def log_message(self, fmt, *args):
        log.debug("%s " + fmt, self.client_address[0], *args)

    # Each connection's start and end (monotonic seconds), for tests that
    # check that a client posts one connection after the other.
    def setup(self):
        super().setup()
        log.info("connection %s:%d opened at %.6f", self.client_address[0], self.client_address[1], time.monotonic())

    def finish(self):
        try:
            super().finish()
        finally:
            log.info("connection %s:%d closed at %.6f", self.client_address[0], self.client_address[1],
                     time.monotonic())

    def _answer(self, status, body):
        self.send_response(status)
        if body:
            self.send_header("Content-Type", MMS_TYPE)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    # Each request's line and Host header, as the client sent them (bounded).
    def _log_request(self):
        log.info("request %r host %r", self.requestline[:300], (self.headers.get("Host") or "")[:300])

    def do_GET(self):
        self._log_request()
        status, body = self.mmsc.fetch(self.path.split("?", 1)[0])
        if status != 200 or not self.mmsc.chunks:
            return self._answer(status, body)
        self.send_response(status)
        self.send_header("Content-Type", MMS_TYPE)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        at, k = 0, 0
        while at < len(body):
            piece = body[at:at + self.mmsc.chunks[k % len(self.mmsc.chunks)]]
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            at, k = at + len(piece), k + 1
        self.wfile.write(b"0\r\n\r\n")

    def do_POST(self):
        self._log_request()
        ctype = (self.headers.get("Content-Type") or "").split(";", 1)[0].strip().lower()
        length = self.headers.get("Content-Length")
        if self.headers.get("Transfer-Encoding") or length is None or not re.fullmatch(r"[0-9]{1,9}", length):
            self.close_connection = True
            return self._answer(411, b"")
        n = int(length)
        if n > MAX_PDU:
            self.close_connection = True
            return self._answer(413, b"")
        data = self.rfile.read(n)
        if len(data) != n:
            self.close_connection = True
            return
        if ctype != MMS_TYPE:
            return self._answer(415, b"")
        if self.mmsc.post_status is not None:
            log.info("POST of %d octets answered %d", n, self.mmsc.post_status)
            return self._answer(self.mmsc.post_status, b"")
        self._answer(*self.mmsc.take(data))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def serve(host="127.0.0.1", port=0, url_base=None, delivery=None, send_status=OK, chunks=(), post_status=None):
    """A started server (in a thread) and its Mmsc."""
    server = Server((host, port), Handler)
    real = server.server_address
    mmsc = Mmsc(url_base or "http://%s:%d" % (real[0], real[1]), delivery or Handoff(), send_status=send_status,
                chunks=chunks)
    mmsc.post_status = post_status
    server.RequestHandlerClass = type("BoundHandler", (Handler,), {"mmsc": mmsc})
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, mmsc


def main(argv=None):
    p = argparse.ArgumentParser(description="Test MMSC")
    p.add_argument("--listen", default="127.0.0.1:0")
    p.add_argument("--url-base", help="base of the content locations (default: the listening address)")
    p.add_argument("--spool", help="folder for the pushes handed to the caller")
    p.add_argument("--smpp", help="HOST:PORT of the MSC's SMPP interface")
    p.add_argument("--smpp-system-id", default="mmsc")
    p.add_argument("--smpp-source", default="1000")
    p.add_argument("--log", help="log file (default stderr)")
    p.add_argument("--send-status", type=lambda v: int(v, 0), default=OK,
                   help="Response-Status of every well-formed m-send-req (default 0x80 Ok; others store nothing)")
    p.add_argument("--chunks", type=lambda v: [int(n) for n in v.split(",")], default=[],
                   help="serve messages chunked in these sizes, cycled (e.g. 1,1359,1360,1361)")
    p.add_argument("--post-status", type=int, help="answer every POST with this HTTP status and no body")
    a = p.parse_args(argv)
    if not 0x80 <= a.send_status <= 0xFF or any(n < 1 for n in a.chunks):
        p.error("--send-status is an octet from 0x80; chunk sizes are positive")
    if a.post_status is not None and not 100 <= a.post_status <= 599:
        p.error("--post-status must be an HTTP status (100 to 599)")
    logging.basicConfig(filename=a.log, level=logging.INFO, format="%(asctime)s %(levelname)s %(message)s")
    host, _, port = a.listen.rpartition(":")
    if a.smpp:
        sh, _, sp = a.smpp.rpartition(":")
        delivery = Smpp(sh, int(sp), a.smpp_system_id, os.environ.get("MMSC_SMPP_PASSWORD", ""), a.smpp_source)
    else:
        if a.spool:
            os.makedirs(a.spool, exist_ok=True)
        delivery = Handoff(spool=a.spool)
    server, _ = serve(host, int(port), a.url_base, delivery, a.send_status, a.chunks, a.post_status)
    print(server.server_address[1], flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
