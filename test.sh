#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (sanitizers on) and runs every test,
# then each fuzz target briefly (fuzz preset, label fuzz).
# JOBS=n limits the builds and the tests to n jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"
. cmake/packages.sh
fw_install_packages
fw_install_packages "$FW_FUZZ_PACKAGES"
fw_install_packages "$FW_CHECK_PACKAGES" || echo "sox, multimon-ng or unicode-data not installed: the audio and Unicode checks report skipped"
fw_install_packages "$FW_NETWORK_PACKAGES" || echo "network packages not installed: the network tests report skipped"
jobs=${JOBS:-$(nproc)}
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
# The benchmarks must keep building; they are run by hand, never as tests.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset dev -j "$jobs" "$@"
ctest --preset fuzz -j "$jobs" "$@"
