#!/usr/bin/env python3
"""Runs every test binary with all its tests in one process: shuffled with
several seeds, and repeated. A test that passes alone but fails here depends
on what an earlier test left behind.

The binaries (those fw_test registers) and the suites that CTest runs one
test per process (the long walks) come from CTest's list of the build. Those suites are left out unless
--with-split is given.

  tools/shuffle/shuffle.py                 # seeds 1 2 3, then --gtest_repeat=2
  tools/shuffle/shuffle.py -R hau -s 7 8   # binaries matching a regex, own seeds
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def binaries(build, regex):
    """{binary: suites run one test per process} from CTest's list."""
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                         capture_output=True, text=True).stdout
    found = {}
    for test in json.loads(out).get("tests", []):
        cmd = test.get("command") or []
        # GoogleTest binaries as fw_test registers them.
        if not cmd or not any(arg.startswith("--gtest_filter=") for arg in cmd[1:]):
            continue
        exe = cmd[0]
        if regex and not re.search(regex, os.path.basename(exe)):
            continue
        split = found.setdefault(exe, set())
        for arg in cmd[1:]:
            m = re.match(r"--gtest_filter=(.+)\.([^.*]+)$", arg)
            if m:
                split.add(m.group(1))
    return found


def run(exe, split, args, with_split, timeout):
    cmd = [exe] + args
    if split and not with_split:
        cmd.append("--gtest_filter=-" + ":".join(s + ".*" for s in sorted(split)))
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout, cwd=os.path.dirname(exe))
        ok, out = p.returncode == 0, p.stdout + p.stderr
    except subprocess.TimeoutExpired as e:
        ok, out = False, (e.stdout or b"").decode(errors="replace") + "\n(timed out)"
    return cmd, ok, out


def failures(out):
    keep = [l for l in out.splitlines()
            if re.search(r"\[  FAILED  \]|: Failure$|runtime error|ERROR: |timed out", l)]
    return "\n".join(keep[:20])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "dev"), help="build tree (build/dev)")
    ap.add_argument("-R", "--regex", help="only binaries whose name matches")
    ap.add_argument("-s", "--seeds", type=int, nargs="+", default=[1, 2, 3], help="shuffle seeds (1 2 3)")
    ap.add_argument("-j", "--jobs", type=int, default=4, help="binaries run at once (4)")
    ap.add_argument("--with-split", action="store_true", help="include the suites run one test per process")
    ap.add_argument("--timeout", type=int, default=1800, help="seconds per run (1800)")
    a = ap.parse_args()

    found = binaries(a.build, a.regex)
    if not found:
        print("no test binaries found; build first", file=sys.stderr)
        return 2
    orders = [["--gtest_shuffle", "--gtest_random_seed=%d" % s] for s in a.seeds] + [["--gtest_repeat=2"]]
    jobs = [(exe, split, args) for exe, split in sorted(found.items()) for args in orders]
    bad = 0
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futures = [pool.submit(run, exe, split, args, a.with_split, a.timeout) for exe, split, args in jobs]
        for f in futures:
            cmd, ok, out = f.result()
            name = os.path.relpath(cmd[0], a.build)
            print("%-4s %s %s" % ("ok" if ok else "FAIL", name, " ".join(cmd[1:])), flush=True)
            if not ok:
                bad += 1
                print(failures(out), flush=True)
    print("%d of %d runs failed" % (bad, len(jobs)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
