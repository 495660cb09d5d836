#!/usr/bin/env python3
"""The runner's infrared port (--infrared) with obexftp, in real time, in a
network namespace of its own (obexftp reaches OBEX over TCP on port 650
only): a vCard written by python3-vobject is pushed to the handset's inbox,
the card shown is saved to phone memory by keys (SEND, then the left soft
key of "Save to?"); a synchronisation then fetches the device information
and the whole phonebook, which python3-vobject must read with the pushed
card's name and number in it.

usage: handset_ir_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner,
obexftp, python3-vobject or network namespaces are missing."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
VOBJECT_PYTHON = "/usr/bin/python3"
# Keys: the shown card saved (SEND), "Save to?" answered with phone memory
# (left soft key); virtual seconds after power-on, the card pushed once
# the handset registered (9.5 s), the display still lit (a key in the dark
# only wakes it).
KEYS = "14 SEND\n+1 LSK\n"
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


def obexftp(work, *args):
    r = subprocess.run(["timeout", "60", "obexftp", "-n", "127.0.0.1"] + list(args), cwd=work,
                       capture_output=True, text=True)
    return r.stdout + r.stderr


def inside(handset, work):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    with open(os.path.join(work, "keys"), "w") as f:
        f.write(KEYS)
    log = os.path.join(work, "handset.log")
    with open(log, "w") as out:
        proc = subprocess.Popen([handset, "--image", os.path.join(work, "img"), "--screen",
                                 os.path.join(work, "screen.png"), "--uart0", "none", "--infrared", "650",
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
        time.sleep(max(0.0, 21 - (time.time() - started[0])))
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
    print("ok: pushed card saved by keys and read back by a synchronisation")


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
