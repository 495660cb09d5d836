# Debian packages the project needs; sourced by run.sh and test.sh.
FW_PACKAGES="cmake ninja-build ccache lld g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libboost-context-dev libpng-dev zlib1g-dev libssl-dev libgif-dev libjpeg62-turbo-dev libosmocore-dev python3 pcf2bdf xfonts-base xfonts-terminus xfonts-terminus-oblique libsdl2-dev libgsm1-dev"
# The fuzz preset: clang and its libFuzzer runtime.
FW_FUZZ_PACKAGES="clang libclang-rt-dev"
# Real programs and data some tests check the handset's output with (audio
# decoders, aubio's note finder, the Unicode character database, ImageMagick and Pillow for the
# screen pictures, the picture tools of libjpeg, giflib and netpbm, a PC's
# serial programs (ModemManager with udev and the system bus), vobject, obexftp and obex_tcp, expect, efax for the fax checks); test.sh installs them. Where they
# are missing, those tests report skipped.
FW_CHECK_PACKAGES="sox aubio-tools multimon-ng unicode-data imagemagick pngcheck python3-pil libjpeg-turbo-progs giflib-tools netpbm python3-serial ppp python3-icu gammu modemmanager udev dbus-daemon python3-vobject obexftp openobex-apps expect ncal units efax xvfb xdotool"
# The GSM network that the tests labelled `network` run against (tools/netlab);
# test.sh installs them. Where they are missing, those tests report skipped.
FW_NETWORK_PACKAGES="osmo-stp osmo-hlr osmo-mgw osmo-msc osmo-bsc osmo-bts osmo-pcu osmo-sgsn osmo-ggsn tshark sqlite3 iproute2 iputils-ping ncat netcat-openbsd socat dnsmasq-base"

# Prints those of the named packages that are not installed, one dpkg query for all.
fw_missing_packages() {
  local -A have=()
  local status name p
  while read -r status name; do
    [ "$status" = ii ] && have[$name]=1
  done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "$@" 2>/dev/null)
  for p in "$@"; do
    [ -n "${have[$p]:-}" ] || echo "$p"
  done
}

# Installs what is missing of the named packages (default: FW_PACKAGES).
fw_install_packages() {
  local missing
  missing=$(fw_missing_packages ${1:-$FW_PACKAGES} | tr '\n' ' ')
  [ -z "$missing" ] && return 0
  echo "installing: $missing"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing
}

# As fw_install_packages, skipped while the stamp file is newer than the
# package database and this list (a start with nothing to do stays quick).
fw_install_packages_stamped() {
  local stamp=$1; shift
  if [ -f "$stamp" ] && [ "$stamp" -nt /var/lib/dpkg/status ] && [ "$stamp" -nt "${BASH_SOURCE[0]}" ]; then
    return 0
  fi
  fw_install_packages "$@"
  mkdir -p "$(dirname "$stamp")" && touch "$stamp"
}
# The Linux PC of the serial-line checks with real programs (tools/pclinux):
# QEMU, the Debian kernel and busybox for its initramfs, dig inside it, and
# user-mode Linux for the pppd pairs of the data-call check; test.sh installs
# them. Where they are missing, those tests report skipped.
FW_PCLINUX_PACKAGES="qemu-system-x86 linux-image-amd64 busybox-static cpio kmod bind9-dnsutils user-mode-linux"
