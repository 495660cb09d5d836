#!/usr/bin/env bash
# retryable.sh BUILD_DIR: true when the last CTest run in BUILD_DIR failed
# only in real-time network tests (label network), which test.sh runs again.
set -euo pipefail
dir=$1
failed=$dir/Testing/Temporary/LastTestsFailed.log
[ -s "$failed" ] || exit 1
network=$(ctest --test-dir "$dir" -N -L network | sed -n 's/^ *Test *#[0-9]*: //p')
while IFS=: read -r _ name; do
  [ -n "$name" ] || continue
  grep -qxF "$name" <<<"$network" || { echo "not a network test: $name"; exit 1; }
done <"$failed"
