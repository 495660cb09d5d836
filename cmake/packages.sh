# Debian packages the project needs; sourced by run.sh and test.sh.
FW_PACKAGES="cmake ninja-build ccache g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libboost-context-dev libpng-dev zlib1g-dev python3 pcf2bdf xfonts-base xfonts-terminus xfonts-terminus-oblique"

fw_install_packages() {
  local missing=""
  for p in $FW_PACKAGES; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "installing:$missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
}
