#!/usr/bin/env bash
# Runs one fuzz target long, on all cores, then merges the inputs that
# found new coverage into its corpus in the tree and prints the figures.
#   tools/fuzz.sh TARGET [MINUTES]    (default 10 minutes; FUZZ_JOBS=N cores)
#   tools/fuzz.sh --list
# Inputs that failed stay in build/fuzz/fuzz/TARGET.run/ (crash-*, timeout-*,
# leak-*, oom-*): replay one with build/fuzz/.../TARGET FILE, fix, and add it
# to the corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
. cmake/packages.sh
fw_install_packages "$FW_FUZZ_PACKAGES"
cmake --preset fuzz >/dev/null
if [ "${1:-}" = "--list" ] || [ -z "${1:-}" ]; then
  cmake --build --preset fuzz -j "$(nproc)" >/dev/null
  for f in build/fuzz/fuzz/*.env; do basename "$f" .env; done
  exit 0
fi
target=$1 minutes=${2:-10} jobs=${FUZZ_JOBS:-$(nproc)}
cmake --build --preset fuzz -j "$jobs" --target "$target"
env=build/fuzz/fuzz/$target.env
[ -f "$env" ] || { echo "no fuzz target $target (tools/fuzz.sh --list)"; exit 2; }
bin=$(sed -n 's/^bin=//p' "$env") corpus=$(sed -n 's/^corpus=//p' "$env") dict=$(sed -n 's/^dict=//p' "$env")
timeout=$(sed -n 's/^timeout=//p' "$env")
run=build/fuzz/fuzz/$target.run
mkdir -p "$run/new"
args=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
      -max_total_time=$((minutes * 60)) -timeout="$timeout" -rss_limit_mb=2560 -artifact_prefix="$run/")
[ -n "$dict" ] && args+=(-dict="$dict")
echo "fuzzing $target for $minutes min on $jobs cores; log in $run/log"
start=$(date +%s)
"$bin" "${args[@]}" "$run/new" "$corpus" >"$run/log" 2>&1 || true
elapsed=$(( $(date +%s) - start ))
# The last status line of the fork mode: "#N: cov: C ft: F corp: ... exec/s: E ...".
last=$(grep -E '^#[0-9]+: cov:' "$run/log" | tail -1 || true)
inputs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
echo "inputs: ${inputs:-0} in ${elapsed} s, $(( ${inputs:-0} / (elapsed > 0 ? elapsed : 1) )) per second"
echo "last status: ${last:-none}"
before=$(ls "$corpus" | wc -l)
"$bin" -merge=1 -rss_limit_mb=2560 "$corpus" "$run/new" >>"$run/log" 2>&1
echo "corpus: $before -> $(ls "$corpus" | wc -l) entries"
failed=$(ls "$run" | grep -E '^(crash|timeout|leak|oom|slow-unit)-' || true)
if [ -n "$failed" ]; then
  echo "failing inputs in $run:"
  sed 's/^/  /' <<<"$failed"
  exit 1
fi
