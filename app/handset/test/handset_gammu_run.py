#!/usr/bin/env python3
"""gammu, unmodified, on the runner's PC port in real time: `gammu identify`
names the handset's manufacturer, firmware and the card's IMSI,
`gammu getallmemory SM` and `getmemory SM 1 3` list the card's three ADN
entries, an entry another program writes with AT+CPBW is listed next, and `gammu
getallsms` on a card of 30 messages lists all 30 in PDU mode (AT+CMGL=4),
the 15 unread ones as unread, then, with gammu's USE_SMSTEXTMODE feature,
all 30 again, read. The
IMEI gammu shows is the one AT+CGSN gives. Two messages written into the
phone memory's store on the port (text lines there carry the phonebook's
name of the sender) and the phone memory left selected make `gammu
getsmsfolders` show the phone's folders and `gammu getallsms` list them.

With --network, inside a test network's namespace (its NETLAB_ variables
set), the runner joins the network's virtual Um as subscriber 1001 and
`gammu sendsms` texts 1002: the message must reach the MSC's store; then
the MSC sends a text from 1002, announced on the port with +CNMI=1,1 as
+CMTI: "SM",n, and gammu must list it, unread.

usage: handset_gammu_run.py HANDSET [--network]
Exit 0 when every check passes, 1 on a failure, 77 when the runner, gammu or
the network is missing."""
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "netlab"))
import netlab  # noqa: E402
from handset_pbk_run import PROFILE_SOURCE, SKIP, Runner, ask, fail  # noqa: E402


def thirty_card(path):
    """The default card with 30 copies of its message: the odd places unread,
    the even ones read."""
    src = open(PROFILE_SOURCE).read()
    text = src[src.index('R"(') + 3:src.index(')";')]
    m = re.search(r"ef 7F10/6F3C linear 10x176 (.*)\nrecord 1 01 (.*)\n((?:record \d+ 00\n)*)", text)
    if not m:
        fail("the default card's message file changed")
    records = "".join("record %d %s %s\n" % (k, "03" if k % 2 else "01", m.group(2)) for k in range(1, 31))
    with open(path, "w") as f:
        f.write(text[:m.start()] + "ef 7F10/6F3C linear 30x176 %s\n" % m.group(1) + records + text[m.end():])


def gammu(config, *args):
    r = subprocess.run(["gammu", "-c", config] + list(args), capture_output=True, text=True, timeout=120)
    print("$ gammu %s (exit %d)\n%s" % (" ".join(args), r.returncode, r.stdout))
    if r.returncode != 0:
        fail("gammu %s: %s" % (" ".join(args), r.stderr.strip() or r.stdout.strip()))
    return r.stdout


def expect(text, wants, what):
    for want in wants:
        if want not in text:
            fail("%s: no %r" % (what, want))


def runner_port(config):
    """The device line of a gammu configuration."""
    return re.search(r"^device = (\S+)$", open(config).read(), re.M).group(1)


def port_config(runner, workdir):
    m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
    if not m:
        fail("no pseudo-terminal")
    if not runner.wait_line(r"^network: registration state 2", 120):
        fail("not registered")
    config = os.path.join(workdir, "gammurc")
    with open(config, "w") as f:
        f.write("[gammu]\ndevice = %s\nconnection = at\n" % m.group(1))
    return config


def open_port(config):
    fd = os.open(runner_port(config), os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    os.set_blocking(fd, False)
    return fd


def text_entry(fd, line, text):
    """A +CMGW line, its prompt, then the text and Ctrl-Z: the answer."""
    os.write(fd, line)
    got = b""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and not got.endswith(b"> "):
        try:
            got += os.read(fd, 4096)
        except BlockingIOError:
            time.sleep(0.001)
    if not got.endswith(b"> "):
        fail("%r: no prompt (%r)" % (line, got))
    return ask(fd, text + b"\x1a")


def on_the_port(binary, workdir):
    card = os.path.join(workdir, "thirty.sim")
    thirty_card(card)
    runner = Runner(binary, workdir, card)
    try:
        config = port_config(runner, workdir)
        fd = open_port(config)
        try:
            imei = re.search(rb"\r\n(\d{15})\r\n", ask(fd, b"AT+CGSN\r"))
        finally:
            os.close(fd)
        if not imei:
            fail("AT+CGSN gives no IMEI")
        expect(gammu(config, "identify"),
               ["Manufacturer         : VELMORA", "Firmware             : Q5N2JLWM6",
                "IMEI                 : %s" % imei.group(1).decode(),
                "SIM IMSI             : 001010000000001"], "identify")
        expect(gammu(config, "getallmemory", "SM"),
               ['General number       : "0123456789"\nName                 : "Alice"',
                'General number       : "+447900112233"\nName                 : "Bob"',
                'General number       : "123"\nName                 : "Voicemail"'], "getallmemory SM")
        expect(gammu(config, "getmemory", "SM", "1", "3"),
               ['"Alice"', '"Bob"', '"Voicemail"'], "getmemory SM 1 3")
        # An entry written by another program on the port, then listed by gammu.
        fd = open_port(config)
        try:
            got = ask(fd, b'AT+CPBW=5,"0612345678",129,"Written"\r')
        finally:
            os.close(fd)
        if not got.endswith(b"OK\r\n"):
            fail("AT+CPBW: %r" % got)
        expect(gammu(config, "getallmemory", "SM"),
               ['General number       : "0612345678"\nName                 : "Written"'], "getallmemory after +CPBW")
        # PDU mode: AT+CMGL=4 lists every message, the unread ones as
        # unread (the list then marks them read).
        out = gammu(config, "getallsms")
        expect(out, ['Remote number        : "0123456789"', "Status               : UnRead",
                     "Status               : Read", "\nhello\n", "30 SMS parts in 30 SMS sequences"], "getallsms")
        if out.count("Status               : UnRead") != 15:
            fail("getallsms in PDU mode: %d unread, not 15" % out.count("Status               : UnRead"))
        # gammu's text mode: AT+CMGL="ALL" lists every message, read now.
        with open(config, "a") as f:
            f.write("features = USE_SMSTEXTMODE\n")
        t0 = time.monotonic()
        out = gammu(config, "getallsms")
        wall = time.monotonic() - t0
        expect(out, ['Remote number        : "0123456789"', "Status               : Read", "\nhello\n",
                     "30 SMS parts in 30 SMS sequences"], "getallsms in text mode")
        print("gammu getallsms, 30 messages in text mode: %.2f s wall" % wall)
        # The phone memory's store: two received messages written on the port;
        # the text line of the first names its sender from the card's phonebook.
        # The phone memory stays selected: AT+CPMS=? offers the selected store.
        fd = open_port(config)
        try:
            steps = [ask(fd, b'AT+CPMS="ME"\r'),
                     text_entry(fd, b'AT+CMGF=1;+CMGW="0123456789",129,"REC UNREAD"\r', b"from alice"),
                     text_entry(fd, b'AT+CMGW="1002",129,"REC READ"\r', b"from 1002"),
                     ask(fd, b"AT+CMGR=1\r")]
        finally:
            os.close(fd)
        if not steps[1].endswith(b"+CMGW: 1\r\n\r\nOK\r\n") or not steps[2].endswith(b"+CMGW: 2\r\n\r\nOK\r\n"):
            fail("+CMGW into the phone memory: %r" % steps[1:3])
        if b'"REC UNREAD","0123456789","Alice",' not in steps[3]:
            fail("AT+CMGR=1 in the phone memory: %r" % steps[3])
        expect(gammu(config, "getsmsfolders"), ["phone memory, Inbox folder", "phone memory, Outbox folder"],
               "getsmsfolders")
        out = gammu(config, "getallsms")
        expect(out, ['phone memory, Inbox folder', '"0123456789"', "\nfrom alice\n", '"1002"', "\nfrom 1002\n",
                     "2 SMS parts in 2 SMS sequences"], "getallsms with the phone memory")
    finally:
        runner.stop()


def stored(netdir, text):
    """True when the MSC's store holds the text from 1001 to 1002 (other
    tests' messages, binary or UCS2, are never decoded)."""
    db = sqlite3.connect("file:%s?mode=ro" % os.path.join(netdir, "sms.db"), uri=True)
    try:
        q = "SELECT count(*) FROM SMS WHERE src_addr = '1001' AND dest_addr = '1002' AND text = ?"
        return db.execute(q, (text,)).fetchone()[0] > 0
    finally:
        db.close()


def on_the_network(binary, workdir):
    env = os.environ
    if not all(k in env for k in ("NETLAB_DIR", "NETLAB_DL_GROUP", "NETLAB_GSMTAP_PORT")):
        print("skipped: not inside a test network (NETLAB_ variables)")
        sys.exit(SKIP)
    runner = Runner(binary, workdir, None, ["--virtual-um", "%s:%s" % (env["NETLAB_DL_GROUP"],
                                                                       env["NETLAB_GSMTAP_PORT"])])
    text = "gammu %d" % os.getpid()
    try:
        config = port_config(runner, workdir)
        # The test network's card 1001 has no service-centre address.
        t0 = time.monotonic()
        expect(gammu(config, "sendsms", "TEXT", "1002", "-smscnumber", "+123456", "-text", text),
               ["OK, message reference="], "sendsms")
        print("gammu sendsms to the MSC: %.2f s wall" % (time.monotonic() - t0))
        for _ in range(50):
            if stored(env["NETLAB_DIR"], text):
                break
            time.sleep(0.2)
        else:
            fail("the MSC stores no message %r from 1001 to 1002" % text)
        # A text from 1002, sent by the MSC, arrives unread on the card and
        # is announced by its place.
        fd = open_port(config)
        expect(ask(fd, b"AT+CNMI=1,1\r").decode("latin-1"), ["OK"], "AT+CNMI=1,1")
        incoming = "vty %d" % os.getpid()
        t0 = time.monotonic()
        with netlab.Vty(int(env["NETLAB_VTY_MSC"])) as v:
            v.command("subscriber imsi 001010000000001 sms sender msisdn 1002 send " + incoming)
        got = b""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not re.search(rb'\+CMTI: "SM",\d+\r\n', got):
            try:
                got += os.read(fd, 4096)
            except BlockingIOError:
                time.sleep(0.01)
        os.close(fd)
        m = re.search(rb'\+CMTI: "SM",(\d+)\r\n', got)
        if not m:
            fail("no +CMTI for the MSC's text (%r)" % got)
        print("+CMTI: \"SM\",%s %.2f s after the VTY" % (m.group(1).decode(), time.monotonic() - t0))
        for _ in range(30):
            out = subprocess.run(["gammu", "-c", config, "getallsms"], capture_output=True, text=True,
                                 timeout=120).stdout
            if incoming in out:
                break
            time.sleep(2)
        else:
            fail("gammu getallsms does not list %r" % incoming)
        expect(out, ['Remote number        : "1002"', "Status               : UnRead"], "getallsms")
        print("MSC to gammu's listing: %.2f s wall" % (time.monotonic() - t0))
    finally:
        runner.stop()


def main():
    args = sys.argv[1:]
    network = "--network" in args
    args = [a for a in args if a != "--network"]
    if len(args) != 1 or not os.access(args[0], os.X_OK):
        print(__doc__)
        return SKIP
    if not shutil.which("gammu"):
        print("skipped: gammu is not installed")
        return SKIP
    with tempfile.TemporaryDirectory() as workdir:
        if network:
            on_the_network(args[0], workdir)
        else:
            on_the_port(args[0], workdir)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
