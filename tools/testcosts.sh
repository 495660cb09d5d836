#!/usr/bin/env bash
# Writes cmake/testcosts.txt, the tests' costs a new build tree starts with
# (so that CTest starts the longest tests first), from the costs CTest measured
# in the dev build: run ./test.sh (or ctest --preset dev) first, then this.
# Tests under a second are left out; CTest runs them after the listed ones.
#   tools/testcosts.sh [BUILD_DIR]     (default build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--help" ]; then sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0; fi
data=${1:-build/dev}/Testing/Temporary/CTestCostData.txt
[ -f "$data" ] || { echo "no cost data in $data: run the tests first"; exit 1; }
# Lines "name runs cost" up to the "---" that starts the list of failures.
awk '$0 == "---" { exit } $3 >= 1 { printf "%s 1 %.1f\n", $1, $3 }' "$data" | sort -k3,3 -rn > cmake/testcosts.txt
echo "---" >> cmake/testcosts.txt
echo "cmake/testcosts.txt: $(($(wc -l < cmake/testcosts.txt) - 1)) tests"
