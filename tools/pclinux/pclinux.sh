#!/bin/bash
# A small Linux PC under QEMU (KVM, else TCG) for the handset's serial-line checks: the
# Debian kernel, a generated initramfs (busybox and a few modules), the
# host's root file system read-only over virtio-9p, and its first serial
# line (/dev/ttyS0) on a host terminal such as the runner's pty. The guest
# runs DIR/run.sh as root, with DIR mounted read-write at /tmp/rig, /tmp and
# /run on tmpfs and /etc/ppp a writable copy; it powers off when the script
# ends.
#
#   pclinux.sh check               prints why the PC cannot run (exit 1)
#   pclinux.sh accel               the accelerator run would use
#   pclinux.sh run LINE DIR        boots; LINE: a terminal (/dev/pts/N)
#
# Kernel messages go to DIR/console.log, the script's output to
# DIR/guest.log, its exit status to DIR/status. PCLINUX_KERNEL selects a
# kernel version (default: the newest under /boot), PCLINUX_CACHE where the
# initramfs is kept (default: ${TMPDIR:-/tmp}/pclinux-<version>).
set -u
PATH=$PATH:/usr/sbin:/sbin

modules="9p 9pnet_virtio virtio_pci ppp_async"

kernel_version() {
  if [ -n "${PCLINUX_KERNEL:-}" ]; then echo "$PCLINUX_KERNEL"; return; fi
  local v
  v=$(ls /boot/vmlinuz-* 2>/dev/null | sed 's|/boot/vmlinuz-||' | sort -V | tail -1)
  echo "$v"
}

check() {
  local k
  k=$(kernel_version)
  command -v qemu-system-x86_64 >/dev/null || { echo "qemu-system-x86 not installed"; return 1; }
  [ -n "$k" ] && [ -r "/boot/vmlinuz-$k" ] || { echo "no readable kernel in /boot (linux-image-amd64)"; return 1; }
  [ -d "/lib/modules/$k" ] || { echo "no modules for kernel $k"; return 1; }
  local bb
  bb=$(command -v busybox) || { echo "busybox-static not installed"; return 1; }
  ! ldd "$bb" >/dev/null 2>&1 || { echo "$bb is not the static busybox (busybox-static)"; return 1; }
  command -v cpio >/dev/null || { echo "cpio not installed"; return 1; }
  command -v modprobe >/dev/null || { echo "kmod not installed"; return 1; }
  return 0
}

# Builds the initramfs once per kernel version; concurrent builders each
# write their own file and the last rename wins.
initramfs() {
  local k=$1 cache=${PCLINUX_CACHE:-${TMPDIR:-/tmp}/pclinux-$1}
  local out=$cache/initramfs.cpio
  if [ -s "$out" ] && [ "$out" -nt "$0" ]; then echo "$out"; return 0; fi
  mkdir -p "$cache" || return 1
  local root
  root=$(mktemp -d "$cache/root.XXXXXX") || return 1
  mkdir -p "$root/bin" "$root/lib/modules" "$root/proc" "$root/sys" "$root/dev" "$root/host"
  cp "$(command -v busybox)" "$root/bin/busybox"
  local m f n=0
  : > "$root/modules"
  for m in $modules; do
    for f in $(modprobe --show-depends -S "$k" "$m" | awk '$1 == "insmod" { print $2 }'); do
      grep -qx "$(basename "$f")" "$root/modules" && continue
      cp "$f" "$root/lib/modules/" || { rm -rf "$root"; return 1; }
      basename "$f" >> "$root/modules"
      n=$((n + 1))
    done
  done
  cat > "$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sys /sys
/bin/busybox mount -t devtmpfs dev /dev
for m in $(/bin/busybox cat /modules); do /bin/busybox insmod /lib/modules/$m; done
b=/bin/busybox
$b mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 host /host &&
$b mount -t tmpfs tmp /host/tmp &&
$b mount -t tmpfs run /host/run &&
$b mkdir -p /host/tmp/rig /host/tmp/etcppp &&
$b mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 rig /host/tmp/rig &&
$b cp -a /host/etc/ppp/. /host/tmp/etcppp/ &&
$b mount -o bind /host/tmp/etcppp /host/etc/ppp &&
$b mount -o bind /dev /host/dev &&
$b mkdir -p /dev/pts && $b mount -t devpts devpts /dev/pts &&
$b mount -o bind /proc /host/proc &&
$b mount -o bind /sys /host/sys &&
$b mkdir -p /host/run/lock || { echo "pclinux: set-up failed"; $b poweroff -f; }
$b chroot /host /bin/sh -c 'cd /tmp/rig && hostname pclinux && ip link set lo up; sh ./run.sh > guest.log 2>&1; echo $? > status'
$b sync
$b poweroff -f
INIT
  chmod +x "$root/init"
  local tmp
  tmp=$(mktemp "$cache/initramfs.XXXXXX") || { rm -rf "$root"; return 1; }
  (cd "$root" && find . | cpio -o -H newc --quiet > "$tmp") || { rm -rf "$root" "$tmp"; return 1; }
  rm -rf "$root"
  mv -f "$tmp" "$out"
  echo "$out"
}

# KVM where it runs an ordinary kernel; a pagetable-based KVM (kvm_pvm, as
# on some cloud machines) boots only kernels built for it, so there and
# without /dev/kvm the PC is emulated (TCG: boots in a few seconds too).
accel() {
  case "${PCLINUX_ACCEL:-}" in
    kvm) echo "-enable-kvm -cpu host" ;;
    tcg) echo "-accel tcg" ;;
    *)
      if [ -r /dev/kvm ] && [ -w /dev/kvm ] && [ ! -d /sys/module/kvm_pvm ]; then
        echo "-enable-kvm -cpu host"
      else
        echo "-accel tcg"
      fi
      ;;
  esac
}

run() {
  local line=$1 dir=$2 k img
  k=$(kernel_version)
  img=$(initramfs "$k") || { echo "pclinux: initramfs not built" >&2; return 1; }
  rm -f "$dir/status" "$dir/guest.log"
  # Only what the checks need: no network card, no display, no disk.
  exec qemu-system-x86_64 $(accel) -m 256 -smp 1 \
    -nodefaults -no-user-config -display none -no-reboot \
    -kernel "/boot/vmlinuz-$k" -initrd "$img" \
    -append "console=ttyS1 quiet panic=-1 rdinit=/init" \
    -chardev serial,id=line,path="$line" -serial chardev:line \
    -serial file:"$dir/console.log" \
    -fsdev local,id=host,path=/,security_model=none,readonly=on,multidevs=remap \
    -device virtio-9p-pci,fsdev=host,mount_tag=host \
    -fsdev local,id=rig,path="$dir",security_model=none \
    -device virtio-9p-pci,fsdev=rig,mount_tag=rig
}

case "${1:-}" in
  check) why=$(check) || { echo "$why"; exit 1; } ;;
  accel) accel ;;
  run)
    [ $# -eq 3 ] || { echo "usage: $0 run LINE DIR" >&2; exit 2; }
    why=$(check) || { echo "pclinux: $why" >&2; exit 1; }
    run "$2" "$3"
    ;;
  *) echo "usage: $0 check | accel | run LINE DIR" >&2; exit 2 ;;
esac
