#!/usr/bin/env bash
# Installs what is missing, builds the runner (release preset) and boots the
# handset. Arguments go to the runner (./run.sh --help lists them); relative
# paths are taken from where you stand. JOBS=n limits the build to n jobs.
set -euo pipefail
repo=$(cd "$(dirname "$0")" && pwd)
. "$repo/cmake/packages.sh"
fw_install_packages_stamped "$repo/build/.packages-checked"
# Configured once; the build re-runs CMake by itself when a list changes.
[ -f "$repo/build/release/build.ninja" ] || (cd "$repo" && cmake --preset release >/dev/null)
cmake --build "$repo/build/release" -j "${JOBS:-$(nproc)}" --target handset
export HANDSET_FILES_DIR="$repo/build"
exec "$repo/build/release/app/handset/handset" "$@"
