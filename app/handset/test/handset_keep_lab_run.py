#!/usr/bin/env python3
"""What the card keeps across runs of the runner, on the test network, judged
by gammu on the PC port: a first run adds "Eve" 1003 to the card by keys
(Phonebook > Add entry > SIM) and receives a text from the MSC, then stops
by Ctrl-C; the next run on the same image lists both, receives a second
text and is killed (SIGKILL); the run after that lists both texts and Eve.

usage: handset_keep_lab_run.py HANDSET
Exit 0 when every check passes, 1 on a failure, 77 when the runner, gammu or
the network is missing."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "netlab"))
import netlab  # noqa: E402
from handset_gammu_run import gammu, port_config  # noqa: E402
from handset_pbk_run import SKIP, Runner, fail  # noqa: E402

# From the idle screen at a person's pace: the phonebook (grid item 2), its
# third item "Add entry", "Save to" SIM, the number, the name by multi-tap
# (a pause between letters), the location proposed, then END.
KEYS = """10 END
+1.5 LSK
+1.5 2
+1.5 DOWN
+1 DOWN
+1 LSK
+1.5 DOWN
+1 LSK
+1.5 1
+0.7 0
+0.7 0
+0.7 3
+1 LSK
+2 3
+0.4 3
+2 8
+0.4 8
+0.4 8
+2 3
+0.4 3
+2 LSK
+2 LSK
+4 END
"""
KEYS_END = 45  # s after the start: the keys done, the idle screen back


def listed(config, what, wants, seconds=60):
    """gammu's listing of `what` once it holds every text of `wants`."""
    deadline = time.monotonic() + seconds
    while True:
        out = subprocess.run(["gammu", "-c", config] + what, capture_output=True, text=True, timeout=120).stdout
        if all(w in out for w in wants) or time.monotonic() > deadline:
            return out
        time.sleep(2)


def expect_listed(config, what, wants, when):
    out = listed(config, what, wants)
    for w in wants:
        if w not in out:
            fail("%s: gammu %s lists no %r\n%s" % (when, " ".join(what), w, out))


def text_to_1001(env, text):
    with netlab.Vty(int(env["NETLAB_VTY_MSC"])) as v:
        v.command("subscriber imsi 001010000000001 sms sender msisdn 1002 send " + text)


def start(binary, workdir, um, extra=()):
    runner = Runner(binary, workdir, None, um + list(extra))
    config = port_config(runner, workdir)
    return runner, config


def main():
    args = sys.argv[1:]
    if len(args) != 1 or not os.access(args[0], os.X_OK):
        print(__doc__)
        return SKIP
    if not shutil.which("gammu"):
        print("skipped: gammu is not installed")
        return SKIP
    env = os.environ
    if not all(k in env for k in ("NETLAB_DIR", "NETLAB_DL_GROUP", "NETLAB_GSMTAP_PORT", "NETLAB_VTY_MSC")):
        print("skipped: not inside a test network (NETLAB_ variables)")
        return SKIP
    binary = args[0]
    um = ["--virtual-um", "%s:%s" % (env["NETLAB_DL_GROUP"], env["NETLAB_GSMTAP_PORT"])]
    first, second = "kept %d one" % os.getpid(), "kept %d two" % os.getpid()
    eve = ['"Eve"', '"1003"']
    with tempfile.TemporaryDirectory() as workdir:
        keys = os.path.join(workdir, "eve.keys")
        with open(keys, "w") as f:
            f.write(KEYS)

        t0 = time.monotonic()
        runner, config = start(binary, workdir, um, ["--keys", keys])
        try:
            time.sleep(max(0.0, KEYS_END - (time.monotonic() - t0)))
            expect_listed(config, ["getallmemory", "SM"], eve, "the entry added by keys")
            text_to_1001(env, first)
            expect_listed(config, ["getallsms"], [first], "the first text")
            runner.proc.send_signal(signal.SIGINT)
            runner.proc.wait(30)
        finally:
            runner.stop()

        runner, config = start(binary, workdir, um)
        try:
            if not runner.wait_line(r"SIM card .* as kept", 1):
                fail("the second run took no kept card:\n" + "\n".join(runner.lines))
            expect_listed(config, ["getallsms"], [first], "after Ctrl-C")
            expect_listed(config, ["getallmemory", "SM"], eve, "after Ctrl-C")
            text_to_1001(env, second)
            expect_listed(config, ["getallsms"], [second], "the second text")
            runner.proc.send_signal(signal.SIGKILL)
            runner.proc.wait(30)
        finally:
            runner.stop()

        runner, config = start(binary, workdir, um)
        try:
            expect_listed(config, ["getallsms"], [first, second], "after a SIGKILL")
            expect_listed(config, ["getallmemory", "SM"], eve, "after a SIGKILL")
        finally:
            runner.stop()
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
