#!/usr/bin/env bash
# retryable.sh BUILD_DIR: true when the last CTest run in BUILD_DIR failed
# only in tests that run in real time beside a network or a PC program
# (label realtime), which test.sh runs again.
set -euo pipefail
dir=$1
failed=$dir/Testing/Temporary/LastTestsFailed.log
[ -s "$failed" ] || exit 1
realtime=$(ctest --test-dir "$dir" -N -L realtime | sed -n 's/^ *Test *#[0-9]*: //p')
while IFS=: read -r _ name; do
  [ -n "$name" ] || continue
  grep -qxF "$name" <<<"$realtime" || { echo "not a real-time test: $name"; exit 1; }
done <"$failed"
