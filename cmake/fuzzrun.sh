#!/usr/bin/env bash
# A fuzz target's CTest run: its seed corpus, then a bounded run with a
# fixed seed. A failing input is printed as hex.
#   fuzzrun.sh BINARY CORPUS DICT RUNS SECONDS INPUT_TIMEOUT
set -u
bin=$1 seeds=$2 dict=$3 runs=$4 seconds=$5 timeout=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/new"
args=(-seed=1 -runs="$runs" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2560
      -artifact_prefix="$work/" -print_final_stats=1)
[ -n "$dict" ] && args+=(-dict="$dict")
# New entries go to the scratch folder, never into the tree.
"$bin" "${args[@]}" "$work/new" "$seeds"
rc=$?
if [ $rc -ne 0 ]; then
  for f in "$work"/crash-* "$work"/timeout-* "$work"/leak-* "$work"/oom-* "$work"/slow-unit-*; do
    [ -f "$f" ] || continue
    echo "failing input ($(basename "$f"), $(stat -c %s "$f") bytes):"
    od -An -tx1 -v "$f"
  done
fi
exit $rc
