#!/usr/bin/env python3
"""gammu, unmodified, on the runner's PC port in real time: `gammu identify`
names the handset's manufacturer, firmware and the card's IMSI,
`gammu getallmemory SM` lists the card's three ADN entries and `gammu
getallsms` the card's unread message (gammu's AT+CMGL=4 is refused in PDU
mode and it falls back to AT+CMGL, which lists the unread ones).

usage: handset_gammu_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner or gammu
is missing."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from handset_pbk_run import PROFILE_SOURCE, SKIP, Runner, fail  # noqa: E402


def unread_card(path):
    """The default card with its one message marked unread."""
    src = open(PROFILE_SOURCE).read()
    text = src[src.index('R"(') + 3:src.index(')";')]
    before = "record 1 01 07914477581006"
    if before not in text:
        fail("the default card's message record changed")
    with open(path, "w") as f:
        f.write(text.replace(before, "record 1 03 07914477581006", 1))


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


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        print(__doc__)
        return SKIP
    if not shutil.which("gammu"):
        print("skipped: gammu is not installed")
        return SKIP
    with tempfile.TemporaryDirectory() as workdir:
        card = os.path.join(workdir, "unread.sim")
        unread_card(card)
        runner = Runner(sys.argv[1], workdir, card)
        try:
            m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
            if not m:
                fail("no pseudo-terminal")
            if not runner.wait_line(r"^network: registration state 2", 120):
                fail("not registered")
            config = os.path.join(workdir, "gammurc")
            with open(config, "w") as f:
                f.write("[gammu]\ndevice = %s\nconnection = at\n" % m.group(1))
            expect(gammu(config, "identify"),
                   ["Manufacturer         : VELMORA", "Firmware             : Q5N2JLWM6",
                    "SIM IMSI             : 001010000000001"], "identify")
            expect(gammu(config, "getallmemory", "SM"),
                   ['General number       : "0123456789"\nName                 : "Alice"',
                    'General number       : "+447900112233"\nName                 : "Bob"',
                    'General number       : "123"\nName                 : "Voicemail"'], "getallmemory SM")
            expect(gammu(config, "getallsms"),
                   ['Remote number        : "0123456789"', "Status               : UnRead", "\nhello\n",
                    "1 SMS parts in 1 SMS sequences"], "getallsms")
        finally:
            runner.stop()
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
