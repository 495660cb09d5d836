#!/usr/bin/env bash
# Installs what is missing, builds the runner (release preset) and boots the
# handset. Arguments go to the runner (./run.sh --help lists them); relative
# paths are taken from where you stand. JOBS=n limits the build to n jobs.
#
#   ./run.sh --network cs|gprs [--network-dir DIR] [ARGS]
#       the handset on the project's test network, started for this run in a
#       namespace of its own (DIR, default build/net) and stopped with it
#   ./run.sh --network-dir DIR [ARGS]
#       a further handset on the network another run started in DIR
set -euo pipefail
repo=$(cd "$(dirname "$0")" && pwd)

network="" network_dir="" args=() refuse=""
while [ $# -gt 0 ]; do
  case $1 in
    --network) [ $# -ge 2 ] || { echo "--network needs a value (cs or gprs)" >&2; exit 2; }
               network=$2; shift 2; continue ;;
    --network=*) network=${1#--network=} ;;
    --network-dir) [ $# -ge 2 ] || { echo "--network-dir needs a value" >&2; exit 2; }
                   network_dir=$2; shift 2; continue ;;
    --network-dir=*) network_dir=${1#--network-dir=} ;;
    --cells|--cells=*|--fast|--virtual-um|--virtual-um=*) refuse=${1%%=*}; args+=("$1") ;;
    *) args+=("$1") ;;
  esac
  shift
done
if [ -n "$network" ] && [ "$network" != cs ] && [ "$network" != gprs ]; then
  echo "--network: '$network' is not cs or gprs" >&2
  exit 2
fi
if [ -n "$refuse" ] && [ -n "$network$network_dir" ]; then
  echo "--network and --network-dir run on the test network in real time: not with $refuse" >&2
  exit 2
fi

. "$repo/cmake/packages.sh"
fw_install_packages_stamped "$repo/build/.packages-checked"
targets=(handset)
if [ -n "$network$network_dir" ]; then
  fw_install_packages "$FW_NETWORK_PACKAGES" || true
  targets+=(netlab_sctpshim)
fi
# Configured once; the build re-runs CMake by itself when a list changes.
[ -f "$repo/build/release/build.ninja" ] || (cd "$repo" && cmake --preset release >/dev/null)
# The window needs SDL2 found: a tree configured before it was installed
# looks again.
for a in "${args[@]}"; do
  case $a in
    --window|--window-scale|--window-scale=*)
      grep -q '^SDL2_FOUND:INTERNAL=1' "$repo/build/release/CMakeCache.txt" 2>/dev/null ||
        (cd "$repo" && cmake --preset release >/dev/null)
      break ;;
  esac
done
cmake --build "$repo/build/release" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
export HANDSET_FILES_DIR="$repo/build"
handset="$repo/build/release/app/handset/handset"
for a in "${args[@]}"; do
  if [ "$a" = --help ]; then
    "$handset" --help
    cat <<'EOF2'

run.sh also takes:
  --network cs|gprs   the handset on the project's test network, started for
                      this run in a namespace of its own and stopped with it
                      (root; not with --cells, --fast or --virtual-um)
  --network-dir DIR   with --network: the network's folder (default build/net);
                      alone: join the network another run started there
EOF2
    exit 0
  fi
done
if [ -n "$network" ]; then
  exec "${FW_PYTHON:-python3}" "$repo/tools/netlab/runnet.py" --handset "$handset" --mode "$network" \
    --dir "${network_dir:-$repo/build/net}" \
    --shim "$repo/build/release/tools/netlab/sctpshim/libnetlab_sctpshim.so" -- "${args[@]}"
fi
if [ -n "$network_dir" ]; then
  exec "${FW_PYTHON:-python3}" "$repo/tools/netlab/runnet.py" --handset "$handset" --join "$network_dir" \
    -- "${args[@]}"
fi
exec "$handset" "${args[@]}"
