#!/usr/bin/env python3
"""Lists the tests and test cases of the last CTest run that skipped, with
their reasons, from BUILD_DIR/Testing/Temporary/LastTest.log: whole CTest
tests that reported skipped (a return code or a process whose every case
skipped) and GoogleTest cases that skipped inside a process that passed
(which CTest counts as passed).

    tools/skips/skips.py BUILD_DIR [--fail-missing]

--fail-missing: exit 1 when a skip's reason says that a package, a tool or
the network namespace is missing (what CI must have), after the list.
"""
import argparse
import os
import re
import sys

# What a skip for a missing package, program or namespace says.
MISSING = re.compile(r"not installed|is missing|\bmissing\b|no python3|no network namespace|"
                     r"cannot run the network|unshare needs root|not found on PATH", re.I)

BLOCK = re.compile(r'^\d+/\d+ Test: (?P<name>.+?)\n(?P<body>.*?)^"(?P=name)" end time', re.M | re.S)
GTEST_SKIP = re.compile(r"^\S+:\d+: Skipped\n(?P<why>(?:(?!\[  SKIPPED \]).*\n)*?)\[  SKIPPED \] (?P<case>\S+)", re.M)
NETLAB_SKIP = re.compile(r"^SKIPPED: (?P<why>.*)$", re.M)
STATUS = re.compile(r"^Test (?P<status>Passed|Failed|Skipped|Not Run)", re.M)


def skips(log):
    """(test, case or '', status, reason) for every skip in the log text."""
    out = []
    for m in BLOCK.finditer(log):
        name, body = m.group("name"), m.group("body")
        st = STATUS.search(body)
        status = st.group("status") if st else "?"
        found = False
        for g in GTEST_SKIP.finditer(body):
            why = " ".join(g.group("why").split()) or "(no reason given)"
            out.append((name, g.group("case"), status, why))
            found = True
        if status == "Skipped" and not found:
            n = NETLAB_SKIP.search(body)
            out.append((name, "", status, n.group("why").strip() if n else "(no reason given)"))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build_dir")
    ap.add_argument("--fail-missing", action="store_true")
    a = ap.parse_args()
    path = os.path.join(a.build_dir, "Testing", "Temporary", "LastTest.log")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            log = f.read()
    except OSError as e:
        print(f"skips: {path}: {e.strerror}", file=sys.stderr)
        return 2
    found = skips(log)
    whole = len({s[0] for s in found if s[2] == "Skipped"})
    cases = sum(1 for s in found if s[2] != "Skipped")
    print(f"skips: {whole} tests reported skipped, {cases} test cases skipped inside tests counted as passed")
    missing = []
    for name, case, status, why in found:
        where = f"{name} ({case})" if case else name
        print(f"  skipped: {where}: {why}")
        if MISSING.search(why):
            missing.append(where)
    if a.fail_missing and missing:
        print(f"skips: {len(missing)} skipped for a missing package, tool or namespace, which CI must have:")
        for w in missing:
            print(f"  {w}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
