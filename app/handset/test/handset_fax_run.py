#!/usr/bin/env python3
"""A PC fax program sends a page through the handset and receives one, in
real time.

Usage: handset_fax_run.py <handset runner>

The runner's cell takes data calls; efax, in class 1 on the runner's UART0
pseudo-terminal, dials and sends one page made by efix from a PBM test
chart (pbmtext, pnmpad). efax must end with "done, returning 0"; the page
the network's fax side took (FW_FAX_PAGE_DIR), turned back into PBM by
efix, must hold the chart's rows under the header line efax adds. Twice
more with the far machine answering the first training checks FTT
(FW_FAX_FTT): once, and efax sends at 7200 bit/s on the same channel;
twice, and efax steps down to 4800 bit/s, the network changes the
channel's mode and the handset follows. Then
the network calls the handset with a fax bearer and sends the chart
(FW_FAX_CALL_IN); efax, waiting with -r, answers the RING with ATA: it
must end with success and its received page, through efix, must hold the
chart's rows. Skipped (77) when efax, efix or the netpbm tools are missing.
"""
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from runnerproc import RunnerProcess  # noqa: E402

SKIP = 77


def fail(text):
    print("FAIL:", text)
    sys.exit(1)


def pbm_rows(path):
    """Width, height and the rows of a raw PBM (P4) file."""
    with open(path, "rb") as f:
        data = f.read()
    fields = re.match(rb"P4\s+(?:#.*\s+)*(\d+)\s+(\d+)\s", data)
    if not fields:
        fail(f"{path} is not a raw PBM")
    w, h = int(fields.group(1)), int(fields.group(2))
    stride = (w + 7) // 8
    body = data[fields.end():]
    return w, h, [body[i * stride:(i + 1) * stride] for i in range(h)]


def flip(data):
    """Octets with their bit order reversed (efax's files against the line)."""
    return bytes(int(f"{b:08b}"[::-1], 2) for b in data)


def wait_ring(fd, seconds):
    """True once RING came on the line within the time."""
    got = b""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            got += os.read(fd, 256)
            if b"RING" in got:
                return True
    return False


def receive(wd, chart, page):
    """The network calls with a fax bearer and sends the chart; efax answers."""
    line = os.path.join(wd, "line.001")
    with open(page, "rb") as f, open(line, "wb") as o:
        o.write(flip(f.read()))
    os.environ["FW_FAX_CALL_IN"] = line
    image = os.path.join(wd, "flash-rx.img")
    runner = RunnerProcess([sys.argv[1], "--image", image, "--screen", "none", "--data-peer", "loop",
                            "--seconds", "300"], stdin=subprocess.DEVNULL)
    rx = os.path.join(wd, "rx")
    try:
        m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
        if not m:
            fail("the runner named no pseudo-terminal")
        if not runner.wait_line(r"^network: registration state 2", 120):
            fail("the handset did not register")
        # efax answers at once: it starts on the RING, as a getty would
        # start it. The line stays open meanwhile (the PC's DTR up).
        line_fd = os.open(m.group(1), os.O_RDWR | os.O_NOCTTY)
        try:
            tty.setraw(line_fd)
            if not wait_ring(line_fd, 60):
                fail("no RING on the PC's line")
            t0 = time.monotonic()
            efax = subprocess.run(["efax", "-v", "ewinchrmt", "-d", m.group(1), "-o1", "-r", rx],
                                  capture_output=True, timeout=240)
            took = time.monotonic() - t0
        finally:
            os.close(line_fd)
    finally:
        runner.stop()
        del os.environ["FW_FAX_CALL_IN"]
    efax_log(efax, r"(RING|DIS|DCS|CFR|MCF|FTT|EOP|received|done)", "efax did not receive with success")
    got = rx + ".001"
    if not os.path.exists(got):
        fail("efax stored no page")
    back = os.path.join(wd, "rx.pbm")
    with open(back, "wb") as f:
        subprocess.run(["efix", "-i", "fax", "-o", "pbm", got], check=True, stdout=f, stderr=subprocess.DEVNULL)
    w, h, rows = pbm_rows(chart)
    bw, bh, brows = pbm_rows(back)
    if bw != w or bh < h:
        fail(f"received page {bw}x{bh}, chart {w}x{h}")
    bad = [i for i in range(h) if brows[i] != rows[i]]
    if bad:
        fail(f"{len(bad)} of the chart's {h} rows differ in the received page (rows {bad[0]}-{bad[-1]})")
    print(f"received: the chart's {h} rows whole; {took:.1f} s from efax's start to its end")


def efax_log(efax, shown, failure):
    """efax's log: the lines matching shown printed; the whole log and a
    failure unless efax ended with success."""
    log = efax.stderr.decode(errors="replace") + efax.stdout.decode(errors="replace")
    for line in log.splitlines():
        if re.search(shown, line):
            print(line)
    if "done, returning 0" not in log:
        print(log)
        fail(failure)
    return log


def send(wd, chart, page, ftt):
    """efax dials and sends the page; the far machine answers the first ftt
    training checks FTT: efax steps down to 7200 bit/s (on the same
    channel) and then to 4800 bit/s, for which the network changes the
    channel's mode and the handset follows."""
    rate = {0: "9600", 1: "7200", 2: "4800"}[ftt]
    pages = os.path.join(wd, f"taken-{rate}")
    os.mkdir(pages)
    os.environ["FW_FAX_PAGE_DIR"] = pages  # the runner inherits it
    os.environ["FW_FAX_FTT"] = str(ftt)
    runner = RunnerProcess([sys.argv[1], "--image", os.path.join(wd, "flash.img"), "--screen", "none",
                            "--data-peer", "loop", "--seconds", "300"], stdin=subprocess.DEVNULL)
    try:
        m = runner.wait_line(r"UART0 \(PC\) on (\S+)", 60)
        if not m:
            fail("the runner named no pseudo-terminal")
        if not runner.wait_line(r"^network: registration state 2", 120):
            fail("the handset did not register")
        time.sleep(1)
        t0 = time.monotonic()
        efax = subprocess.run(["efax", "-d", m.group(1), "-o1", "-l", "+00 1234", "-t", "1234", page],
                              capture_output=True, timeout=240)
        took = time.monotonic() - t0
    finally:
        runner.stop()
        os.environ.pop("FW_FAX_FTT", None)
    log = efax_log(efax, r"(DIS|DCS|CFR|MCF|FTT|bps|done)", "efax did not end with success")
    sessions = re.findall(r"session\s+\S+\s+(\d+)bps", log)
    if log.count("received FTT") != ftt or not sessions or sessions[-1] != rate:
        fail(f"efax's sessions {sessions} after {ftt} FTT: the page not at {rate} bit/s")
    taken = os.path.join(pages, "page.1")
    if not os.path.exists(taken):
        fail("the network took no page")
    # efax sends each octet with its bit order reversed from its files.
    flipped = os.path.join(pages, "taken.001")
    with open(taken, "rb") as f, open(flipped, "wb") as o:
        o.write(flip(f.read()))
    back = os.path.join(pages, "back.pbm")
    with open(back, "wb") as f:
        subprocess.run(["efix", "-i", "fax", "-o", "pbm", flipped], check=True, stdout=f, stderr=subprocess.DEVNULL)
    w, h, rows = pbm_rows(chart)
    bw, bh, brows = pbm_rows(back)
    if bw != w or bh < h:
        fail(f"page {bw}x{bh}, chart {w}x{h}")
    # efax puts its header line above the page: the chart's rows are the last ones.
    first = None
    for top in range(0, bh - h + 1):
        if brows[top:top + h] == rows:
            first = top
            break
    if first is None:
        top = max(range(bh - h + 1), key=lambda t: sum(brows[t + i] == rows[i] for i in range(h)))
        bad = [i for i in range(h) if brows[top + i] != rows[i]]
        fail(f"{len(bad)} of the chart's {h} rows differ (rows {bad[0]}-{bad[-1]}, from row {top})")
    print(f"page at {rate} bit/s: {bh} rows, the chart's {h} from row {first}; "
          f"{took:.1f} s from dialling to hanging up")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for tool in ("efax", "efix", "pbmtext", "pnmpad"):
        if shutil.which(tool) is None:
            print(f"SKIPPED: {tool} is not installed")
            return SKIP
    with tempfile.TemporaryDirectory(prefix="handset-fax-") as wd:
        chart = os.path.join(wd, "chart.pbm")
        with open(chart, "wb") as f:
            text = subprocess.run(["pbmtext", "FAX TEST CHART 0123456789 ABCDEFGHIJ"], check=True,
                                  capture_output=True).stdout
            f.write(subprocess.run(["pnmpad", "-width", "1728", "-height", "200"], input=text, check=True,
                                   capture_output=True).stdout)
        page = os.path.join(wd, "page.001")
        with open(page, "wb") as f:
            subprocess.run(["efix", "-i", "pbm", "-o", "fax", chart], check=True, stdout=f, stderr=subprocess.DEVNULL)
        for ftt in (0, 1, 2):
            send(wd, chart, page, ftt)
        receive(wd, chart, page)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
