#!/usr/bin/env python3
"""The runner's infrared port (--infrared) with obexftp, in real time, in a
network namespace of its own (obexftp reaches OBEX over TCP on port 650
only): a vCard written by python3-vobject is pushed to the handset's inbox,
the card shown is saved to phone memory by keys (SEND, then the left soft
key of "Save to?"); a synchronisation then fetches the device information
and the whole phonebook, which python3-vobject must read with the pushed
card's name and number in it. Between the two the card is sent back by
keys (Management, "Send by IrDA", the card picked in the name list)
through --infrared-peer to an OBEX server of the test's own, where
python3-vobject must read it with the same name and number.

usage: handset_ir_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner,
obexftp, python3-vobject or network namespaces are missing."""
import os
import shutil
import subprocess
import socket
import struct
import sys
import tempfile
import threading
import time

SKIP = 77
VOBJECT_PYTHON = "/usr/bin/python3"
# Keys: the shown card saved (SEND), "Save to?" answered with phone memory
# (left soft key); virtual seconds after power-on, the card pushed once
# the handset registered (9.5 s), the display still lit (a key in the dark
# only wakes it).
KEYS = "14 SEND\n+1 LSK\n"
# Then the card is sent, briskly: keys other than digits neither light
# the display nor reach the MMI once it has gone dark, ten seconds after
# the "Saved" report lit it. Once the report is gone: the main menu, 2
# (phonebook), Management (seventh item), "Send by IrDA" (fourth), the
# name list's third row (Alice, Bob, the card) picked.
SEND_KEYS = ("+3.5 LSK\n+0.5 2\n" + "+0.25 DOWN\n" * 6 + "+0.4 LSK\n" + "+0.25 DOWN\n" * 3 +
             "+0.4 LSK\n+1.2 DOWN\n+0.3 DOWN\n+0.4 LSK\n")
PEER_PORT = 651
NAME, FIRST, NUMBER = "M\u00fcller", "Anna", "+4915112345"


def fail(text):
    print("FAIL:", text)
    keep = os.environ.get("HANDSET_IR_KEEP")
    if keep and WORK[0]:
        shutil.copytree(WORK[0], keep, dirs_exist_ok=True)
    sys.exit(1)


WORK = [""]


def vobject(code, *args):
    r = subprocess.run([VOBJECT_PYTHON, "-c", "import sys, vobject\n" + code] + list(args),
                       capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def wait_for(path, text, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and text in open(path, errors="replace").read():
            return True
        time.sleep(0.2)
    return False


class ObexServer(threading.Thread):
    """A plain OBEX server on TCP: every operation answered Success (PUT
    with Continue), the bodies of each connection's PUT kept."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(4)
        self.objects = []
        self.ops = []

    @staticmethod
    def read(conn, n):
        data = b""
        while len(data) < n:
            part = conn.recv(n - len(data))
            if not part:
                raise EOFError
            data += part
        return data

    def serve(self, conn):
        body = b""
        while True:
            head = self.read(conn, 3)
            op, length = head[0], struct.unpack(">H", head[1:3])[0]
            if length < 3:
                return
            rest = self.read(conn, length - 3)
            self.ops.append(op)
            if op == 0x80:  # CONNECT: version, flags, our packet size
                conn.sendall(bytes([0xA0, 0, 7, 0x10, 0, 0x20, 0]))
                continue
            if op in (0x02, 0x82):
                i = 0
                while i < len(rest):
                    hid = rest[i]
                    if hid & 0xC0 in (0x00, 0x40):
                        hlen = struct.unpack(">H", rest[i + 1:i + 3])[0]
                        if hid in (0x48, 0x49):
                            body += rest[i + 3:i + hlen]
                        i += max(hlen, 3)
                    else:
                        i += 2 if hid & 0xC0 == 0x80 else 5
                if op == 0x82:
                    self.objects.append(body)
                    body = b""
            conn.sendall(bytes([0x90 if op == 0x02 else 0xA0, 0, 3]))
            if op == 0x81:
                return

    def run(self):
        while True:
            conn, _ = self.sock.accept()
            try:
                self.serve(conn)
            except (EOFError, OSError):
                pass
            finally:
                conn.close()


def obexftp(work, *args):
    r = subprocess.run(["timeout", "60", "obexftp", "-n", "127.0.0.1"] + list(args), cwd=work,
                       capture_output=True, text=True)
    return r.stdout + r.stderr


def inside(handset, work):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    with open(os.path.join(work, "keys"), "w") as f:
        f.write(KEYS + SEND_KEYS)
    server = ObexServer(PEER_PORT)
    server.start()
    log = os.path.join(work, "handset.log")
    with open(log, "w") as out:
        # The key script's times are those of a first start: no IMEI pass.
        proc = subprocess.Popen([handset, "--image", os.path.join(work, "img"), "--imei", "none", "--screen",
                                 os.path.join(work, "screen.png"), "--uart0", "none", "--infrared", "650",
                                 "--infrared-peer", "127.0.0.1:%d" % PEER_PORT,
                                 "--keys", os.path.join(work, "keys"), "--seconds", "60"],
                                stdout=out, stderr=subprocess.STDOUT)
    try:
        if not wait_for(log, "infrared: OBEX on 127.0.0.1:650", 20):
            fail("the runner did not open its infrared port: " + open(log).read())
        # IrMC starts with the card: registered is well after it.
        if not wait_for(log, "registration state 2", 40):
            fail("the handset did not register: " + open(log).read())
        rc, text = vobject("c = vobject.vCard()\n"
                           "c.add('n').value = vobject.vcard.Name(family=sys.argv[1], given=sys.argv[2])\n"
                           "c.add('fn').value = sys.argv[2] + ' ' + sys.argv[1]\n"
                           "t = c.add('tel'); t.value = sys.argv[3]; t.type_param = 'CELL'\n"
                           "open('card.vcf', 'w', encoding='latin-1').write(c.serialize())",
                           NAME, FIRST, NUMBER)
        if rc != 0:
            fail("vobject could not write the card: " + text)
        shutil.move("card.vcf", os.path.join(work, "card.vcf"))
        out = obexftp(work, "-U", "none", "-p", "card.vcf")
        if "Sending \"card.vcf\"" not in out or "done" not in out.split("Sending")[1]:
            fail("the push was not taken: " + out)
        # The keys at 14 s and 15 s virtual save the card shown.
        if not wait_for(log, "keys:", 1):
            fail("the key script was not taken: " + open(log).read())
        # The keys from 18.5 s virtual send the card to the test's server.
        end = time.time() + 40
        while time.time() < end and not server.objects:
            time.sleep(0.2)
        if not server.objects:
            fail("nothing was sent by keys: operations %s\n%s" % (server.ops, open(log).read()[-3000:]))
        sent = os.path.join(work, "sent.vcf")
        with open(sent, "wb") as f:
            f.write(server.objects[0])
        rc, text = vobject("c = vobject.readOne(open(sys.argv[1], encoding='latin-1').read())\n"
                           "print(c.n.value.family, '|', c.tel.value)", sent)
        print("card sent by keys:", text.strip())
        if rc != 0 or NAME not in text.split("|")[0] or NUMBER not in text.split("|")[-1]:
            fail("the card sent is not the card saved: " + text + "\n" + repr(server.objects[0]))
        # The synchronisation once the exchange has ended.
        time.sleep(max(0.0, 33 - (time.time() - started[0])))
        out = obexftp(work, "-U", "IRMC", "-S", "-g", "telecom/devinfo.txt", "-g", "telecom/pb.vcf")
        info = os.path.join(work, "devinfo.txt")
        if not os.path.exists(info) or "IRMC-VERSION:1.1" not in open(info, errors="replace").read():
            fail("no device information: " + out + "\n" + open(log).read()[-3000:])
        rc, text = vobject("cs = list(vobject.readComponents(open(sys.argv[1], encoding='latin-1').read()))\n"
                           "print(len(cs))\n"
                           "for c in cs:\n"
                           "  if hasattr(c, 'tel'): print(c.n.value.family, '|', c.tel.value)",
                           os.path.join(work, "pb.vcf"))
        if rc != 0:
            fail("vobject could not read the phonebook: " + text + "\n" + out)
        print("phonebook fetched:", text.strip().replace("\n", "; "))
        found = [l for l in text.splitlines()[1:] if NAME in l.split("|")[0] and NUMBER in l.split("|")[1]]
        if not found:
            fail("the pushed card is not in the phonebook: " + text + "\n" + open(log).read())
    finally:
        proc.terminate()
        proc.wait()
    print("ok: pushed card saved by keys, sent by keys and read back by a synchronisation")


started = [time.time()]


def main():
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        print("usage: handset_ir_run.py HANDSET")
        return SKIP
    if shutil.which("obexftp") is None:
        print("SKIP: obexftp not installed")
        return SKIP
    if vobject("")[0] != 0:
        print("SKIP: python3-vobject not installed")
        return SKIP
    if os.environ.get("HANDSET_IR_INSIDE") != "1":
        env = dict(os.environ, HANDSET_IR_INSIDE="1")
        r = subprocess.run(["unshare", "-n", sys.executable] + sys.argv, env=env)
        if r.returncode not in (0, 1):
            print("SKIP: no network namespace here")
            return SKIP
        return r.returncode
    work = tempfile.mkdtemp(prefix="handset_ir_")
    WORK[0] = work
    started[0] = time.time()
    try:
        inside(os.path.abspath(sys.argv[1]), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
