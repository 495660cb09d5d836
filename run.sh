#!/usr/bin/env bash
# Installs what is missing, builds the release preset and boots the handset.
# Arguments go to the runner; ./run.sh --help lists them.
set -euo pipefail
cd "$(dirname "$0")"
. cmake/packages.sh
fw_install_packages
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/app/handset/handset "$@"
