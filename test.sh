#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (sanitizers on) and runs every
# test, every fuzz target briefly (its seeds and a fixed set of mutations, label
# fuzz) among them. The firmware is compiled once: the benchmarks are built in
# the same tree (never run as tests); the release preset is what ./run.sh and
# measurements build, the libFuzzer preset what tools/fuzz.sh builds.
# JOBS=n limits the build and the busy tests to n jobs (default: every core,
# at most one a GiB of available memory).
set -euo pipefail
cd "$(dirname "$0")"
. cmake/packages.sh
fw_install_packages
fw_install_packages "$FW_CHECK_PACKAGES" || echo "a check package (audio, Unicode, picture or PC-port tools) is not installed: those checks report skipped"
fw_install_packages "$FW_NETWORK_PACKAGES" || echo "network packages not installed: the network tests report skipped"
fw_install_packages "$FW_PCLINUX_PACKAGES" || echo "QEMU or the kernel image not installed: the checks on the Linux PC (tools/pclinux) report skipped"
# Default: every core, but no more jobs than whole GiB of memory available (a
# compile or link with the sanitizers takes up to about 0.8 GiB).
mem_jobs=$(awk '/^MemAvailable:/ {print int($2 / 1048576)}' /proc/meminfo)
jobs=${JOBS:-$(nproc)}
if [ -z "${JOBS:-}" ] && [ "${mem_jobs:-0}" -ge 1 ] && [ "$mem_jobs" -lt "$jobs" ]; then
  echo "build: $jobs cores but $mem_jobs GiB available: $mem_jobs jobs"
  jobs=$mem_jobs
fi
# At most half the jobs' worth of test networks up at once (3 to 8).
lanes=$((jobs / 2 < 3 ? 3 : jobs / 2 > 8 ? 8 : jobs / 2))
start=$SECONDS
cmake --preset dev -DFW_NETLAB_LANES="$lanes" >/dev/null
cmake --build --preset dev -j "$jobs"
echo "build: $((SECONDS - start)) s"
# Tests that keep a processor busy take one of `jobs` cpus; the network's tests
# (a handset and a network in real time, mostly waiting on the wall clock) take
# one of `net` slots and run beside them: NET_JOBS, default `jobs` but at
# least 6, since they wait on the wall clock rather than on the processor.
net=${NET_JOBS:-$((jobs < 6 ? 6 : jobs))}
cpus=$PWD/build/dev/cpus.json
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": %d}], "net": [{"id": "0", "slots": %d}]}]}\n' \
  "$jobs" "$net" > "$cpus"
start=$SECONDS
rc=0
ctest --preset dev -j "$((jobs + net))" --resource-spec-file "$cpus" "$@" || rc=$?
# Skips apart from passes, with their reasons; in CI a test that skipped for
# a missing package, tool or namespace fails the run (CI installs them all).
skiprc=0
if [ "${CI:-}" = true ]; then
  tools/skips/skips.py build/dev --fail-missing || skiprc=$?
else
  tools/skips/skips.py build/dev || true
fi
# A handset in real time beside a network or a PC program can miss a deadline
# when the machine is loaded (a burst late, a block lost); such tests (label
# realtime), and only those, run once more when they alone failed, one at a
# time so that none of them shares the machine with another. A test that
# needed it is a fault to mend: the run names it.
if [ "$rc" -ne 0 ] && tools/retryable.sh build/dev; then
  failed=$(sed 's/^[0-9]*://' build/dev/Testing/Temporary/LastTestsFailed.log | tr '\n' ' ')
  echo "tests: real-time tests failed on their first run (a fault to mend): $failed"
  echo "tests: running them again, one at a time"
  rc=0
  ctest --preset dev --rerun-failed -j 1 --resource-spec-file "$cpus" || rc=$?
  [ "$rc" -eq 0 ] && echo "tests: passed only on their second run: $failed"
fi
echo "tests: $((SECONDS - start)) s"
[ "$rc" -eq 0 ] && [ "$skiprc" -ne 0 ] && rc=$skiprc
exit $rc
