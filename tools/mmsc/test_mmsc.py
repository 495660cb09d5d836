"""The test MMSC over loopback: send, push, retrieval, refusals, SMPP."""
import http.client
import os
import random
import socket
import struct
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mmsc  # noqa: E402

BODY = bytes([0x84, 0xA3, 0x01]) + bytes((i * 7) & 0xFF for i in range(30000))  # multipart/mixed, parts


def send_req(to=(b"+1002/TYPE=PLMN",), tid=b"T1", sender=b"\x01\x81", first=None, subject=b"hi\0"):
    out = first if first is not None else b"\x8c\x80\x98" + tid + b"\0\x8d\x90"
    out += b"\x89" + sender
    for t in to:
        out += b"\x97" + t + b"\0"
    out += b"\x96" + subject
    return out + BODY


def fields(pdu):
    headers, body = mmsc.parse_pdu(pdu)
    return {c: v for c, v in headers}, body


class Loopback(unittest.TestCase):
    def setUp(self):
        self.spool = tempfile.TemporaryDirectory()
        self.server, self.mmsc = mmsc.serve(delivery=mmsc.Handoff(spool=self.spool.name))
        self.port = self.server.server_address[1]

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        self.spool.cleanup()

    def request(self, method, path, body=None, ctype=mmsc.MMS_TYPE, headers=None):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        h = {"Content-Type": ctype} if body is not None else {}
        h.update(headers or {})
        c.request(method, path, body=body, headers=h)
        r = c.getresponse()
        out = r.status, r.read()
        c.close()
        return out

    def test_send_is_confirmed_pushed_to_each_phone_and_retrieved_byte_exact(self):
        posted = send_req(to=(b"+1002/TYPE=PLMN", b"1003/TYPE=PLMN", b"a@b.c"))
        status, conf = self.request("POST", "/mms", posted)
        self.assertEqual(status, 200)
        f, _ = fields(conf)
        self.assertEqual((f[mmsc.MESSAGE_TYPE], f[mmsc.TRANSACTION_ID]), (b"\x81", b"T1\0"))
        self.assertEqual(f[mmsc.RESPONSE_STATUS], b"\x80")
        mid = f[mmsc.MESSAGE_ID][:-1].decode()

        sent = self.mmsc.delivery.sent
        self.assertEqual([to for to, _ in sent[:1]] + [sent[-1][0]], ["1002", "1003"])
        self.assertEqual(sorted(os.listdir(self.spool.name))[0].split("-")[0], "1002")
        # Reassemble 1002's segments: UDH ports 2948 from 9200, WSP push of the notification.
        ud = [u for to, u in sent if to == "1002"]
        self.assertTrue(all(len(u) <= 140 and u[1:7] == b"\x05\x04\x0b\x84\x23\xf0" for u in ud))
        push = b"".join(u[1 + u[0]:] for u in ud)
        self.assertEqual(push[1:3], b"\x06\x03")
        self.assertEqual(push[3:6], b"\xbe\xaf\x84")
        n, _ = fields(push[6:])
        self.assertEqual(n[mmsc.MESSAGE_TYPE], b"\x82")
        self.assertEqual(n[mmsc.FROM], b"\x11\x80+1000/TYPE=PLMN\0")  # inserted for insert-address
        self.assertEqual(n[mmsc.SUBJECT], b"hi\0")
        self.assertEqual(int.from_bytes(n[mmsc.MESSAGE_SIZE][1:], "big"), len(posted))
        loc = n[mmsc.CONTENT_LOCATION][:-1].decode()
        self.assertEqual(loc, "http://127.0.0.1:%d/m/%s" % (self.port, mid))

        status, conf = self.request("GET", loc.split(str(self.port), 1)[1])
        self.assertEqual(status, 200)
        r, body = fields(conf)
        self.assertEqual(r[mmsc.MESSAGE_TYPE], b"\x84")
        self.assertEqual(r[mmsc.MESSAGE_ID], mid.encode() + b"\0")
        self.assertEqual(r[mmsc.SUBJECT], b"hi\0")
        self.assertEqual(body, BODY)

    def test_responses_of_the_recipient_are_taken(self):
        for kind in (b"\x83", b"\x85"):
            pdu = b"\x8c" + kind + b"\x98N1\0\x8d\x90"
            self.assertEqual(self.request("POST", "/mms", pdu), (200, b""))
        self.assertEqual(self.mmsc.received, [(0x83, b"N1\0"), (0x85, b"N1\0")])

    def test_refusals(self):
        cases = [
            # (what, body, content type, HTTP status, response status or None)
            ("version before tid", send_req(first=b"\x8c\x80\x8d\x90\x98T1\0"), mmsc.MMS_TYPE, 200, mmsc.ERROR_FORMAT_CORRUPT),
            ("no recipient", send_req(to=()), mmsc.MMS_TYPE, 200, mmsc.ERROR_FORMAT_CORRUPT),
            ("From token", send_req(sender=b"\x01\x85"), mmsc.MMS_TYPE, 200, mmsc.ERROR_FORMAT_CORRUPT),
            ("From length", send_req(sender=b"\x05\x80ab\0"), mmsc.MMS_TYPE, 400, None),
            ("mail only", send_req(to=(b"a@b.c",)), mmsc.MMS_TYPE, 200, mmsc.ERROR_ADDRESS_UNRESOLVED),
            ("cut text", b"\x8c\x80\x98T1", mmsc.MMS_TYPE, 400, None),
            ("application header", b"\x8c\x80\x41b\0", mmsc.MMS_TYPE, 400, None),
            ("content type", send_req(), "text/plain", 415, None),
        ]
        for what, body, ctype, http_status, rs in cases:
            with self.subTest(what):
                status, conf = self.request("POST", "/mms", body, ctype)
                self.assertEqual(status, http_status)
                if http_status == 200:
                    f, _ = fields(conf)
                    self.assertEqual(f[mmsc.RESPONSE_STATUS][0], rs)
                    self.assertNotIn(mmsc.MESSAGE_ID, f)
        self.assertEqual(self.mmsc.messages, {})
        self.assertEqual(self.mmsc.delivery.sent, [])

    def test_chosen_status_chunks_and_delivery_report(self):
        self.mmsc.send_status = 0xC5
        f, _ = fields(self.request("POST", "/mms", send_req())[1])
        self.assertEqual((f[mmsc.RESPONSE_STATUS], mmsc.MESSAGE_ID in f), (b"\xc5", False))
        self.assertEqual((self.mmsc.messages, self.mmsc.delivery.sent), ({}, []))
        self.mmsc.send_status = mmsc.OK
        # Delivery-Report yes; sent from 1001.
        posted = send_req(sender=b"\x11\x80+1001/TYPE=PLMN\0", subject=b"hi\0\x86\x80")
        mid = fields(self.request("POST", "/mms", posted)[1])[0][mmsc.MESSAGE_ID][:-1].decode()
        self.mmsc.chunks = (1, 1359, 1360, 1361)
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        c.request("GET", "/m/" + mid)
        r = c.getresponse()
        self.assertEqual(r.getheader("Transfer-Encoding"), "chunked")
        self.assertEqual(fields(r.read())[1], BODY)
        c.close()
        self.assertEqual(self.request("POST", "/mms", b"\x8c\x83\x98N" + mid.encode() + b"\0\x8d\x90\x95\x83")[0], 200)
        self.assertEqual([to for to, _ in self.mmsc.delivery.sent], ["1002"], "deferred: no report")
        self.request("POST", "/mms", b"\x8c\x85\x98R" + mid.encode() + b"\0\x8d\x90")
        to, ud = self.mmsc.delivery.sent[-1]
        self.assertEqual(to, "1001")
        d, _ = fields(ud[1 + ud[0]:][6:])
        self.assertEqual((d[mmsc.MESSAGE_TYPE], d[mmsc.MESSAGE_ID]), (b"\x86", mid.encode() + b"\0"))
        self.assertEqual((d[mmsc.TO], d[mmsc.STATUS]), (b"+1002/TYPE=PLMN\0", b"\x81"))

    def test_oversized_post_and_unknown_paths(self):
        status, _ = self.request("POST", "/mms", b"x", headers={"Content-Length": str(mmsc.MAX_PDU + 1)})
        self.assertEqual(status, 413)
        self.request("POST", "/mms", send_req())
        for path in ("/m/99", "/m/../m/00000001", "/m/00000001x", "/etc/passwd", "/"):
            with self.subTest(path):
                self.assertEqual(self.request("GET", path)[0], 404)
        self.assertEqual(self.request("GET", "/m/00000001")[0], 200)

    def test_a_fixed_post_status_answers_every_post_and_stores_nothing(self):
        self.mmsc.post_status = 500
        self.assertEqual(self.request("POST", "/mms", send_req()), (500, b""))
        self.assertEqual(self.request("POST", "/mms", b"x", ctype="text/plain")[0], 415)
        self.assertEqual((self.mmsc.messages, self.mmsc.delivery.sent), ({}, []))
        self.mmsc.post_status = None
        self.assertEqual(self.request("POST", "/mms", send_req())[0], 200)


class Pdu(unittest.TestCase):
    def test_short_push_is_one_sms_and_long_one_concatenated(self):
        self.assertEqual(len(mmsc.sms_segments(b"x" * 133)), 1)
        parts = mmsc.sms_segments(bytes(range(256)) * 2)
        self.assertEqual(len(parts), 4)
        self.assertEqual([p[9:12] for p in parts][0][1:], b"\x04\x01")
        self.assertEqual([p[11] for p in parts], [1, 2, 3, 4])
        self.assertEqual(len({p[9] for p in parts}), 1)
        self.assertEqual(b"".join(p[12:] for p in parts), bytes(range(256)) * 2)

    def test_random_bytes_give_pdu_errors_only(self):
        rnd = random.Random(7)
        good = send_req()
        for _ in range(3000):
            b = bytearray(good[:rnd.randrange(60)])
            for _ in range(rnd.randrange(4)):
                if b:
                    b[rnd.randrange(len(b))] = rnd.randrange(256)
            try:
                headers, _ = mmsc.parse_pdu(b)
                if mmsc.check_send_req(headers) is None:
                    mmsc.address(mmsc.header(headers, mmsc.FROM))
                    for c, v in headers:
                        if c == mmsc.TO:
                            mmsc._encoded_string(v)
            except mmsc.PduError:
                pass


class FakeSmsc(threading.Thread):
    """Takes one SMPP session and records its PDUs."""

    def __init__(self):
        super().__init__(daemon=True)
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(1)
        self.pdus = []
        self.start()

    def run(self):
        c, _ = self.sock.accept()
        while True:
            head = c.recv(16, socket.MSG_WAITALL)
            if len(head) < 16:
                break
            length, cmd, _, seq = struct.unpack(">IIII", head)
            body = c.recv(length - 16, socket.MSG_WAITALL) if length > 16 else b""
            self.pdus.append((cmd, body))
            if cmd == 6:
                break
            c.sendall(struct.pack(">IIII", 17, cmd | 0x80000000, 0, seq) + b"\0")
        c.close()


class SmppLink(unittest.TestCase):
    def test_binds_then_submits_binary_sms_with_udh(self):
        smsc = FakeSmsc()
        link = mmsc.Smpp("127.0.0.1", smsc.sock.getsockname()[1], "mmsc", "pw", source="1000")
        ud = mmsc.sms_segments(mmsc.wap_push(b"\x8c\x82"))[0]
        link.deliver("1002", ud)
        link.close()
        smsc.join(5)
        smsc.sock.close()
        self.assertEqual([c for c, _ in smsc.pdus], [2, 4, 6])
        self.assertEqual(smsc.pdus[0][1], b"mmsc\0pw\0\0\x34\0\0\0")
        submit = smsc.pdus[1][1]
        self.assertEqual(submit[:8], b"\0\x01\x011000\0")
        self.assertEqual(submit[8:15], b"\x01\x011002\0")
        # esm_class (UDH indicator), protocol id, priority, no schedule or
        # validity, registered delivery, replace, data coding (8-bit),
        # default message id, length, the user data: nothing more
        self.assertEqual(submit[15:], bytes([0x40, 0, 0, 0, 0, 0, 0, 0x04, 0, len(ud)]) + ud)

    def test_a_refused_bind_is_an_error_to_the_server_not_a_crash(self):
        srv = socket.socket()
        srv.bind(("127.0.0.1", 0))
        srv.listen(1)

        def refuse():
            c, _ = srv.accept()
            _, cmd, _, seq = struct.unpack(">IIII", c.recv(16, socket.MSG_WAITALL))
            c.recv(4096)
            c.sendall(struct.pack(">IIII", 16, cmd | 0x80000000, 0x0E, seq))
            c.close()

        threading.Thread(target=refuse, daemon=True).start()
        box = mmsc.Mmsc("http://x", mmsc.Smpp("127.0.0.1", srv.getsockname()[1], "mmsc", "bad"))
        status, conf = box.take(send_req())
        self.assertEqual(status, 200)
        self.assertEqual(fields(conf)[0][mmsc.RESPONSE_STATUS], b"\x80")  # stored; retrievable later
        self.assertEqual(len(box.messages), 1)
        box.delivery.close()
        srv.close()


if __name__ == "__main__":
    unittest.main()
