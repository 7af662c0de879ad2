#!/usr/bin/env bash
# Runs ctest from an existing build tree inside a virtual machine booted with Debian 12's own
# kernel (6.1). The machines we build on run a newer kernel, which behaves differently for TCP:
# 6.1 refuses TCP_RTO_MAX_MS, so its resends back off up to two minutes, and a test passing
# on the newer kernel says nothing about how the program copes with that.
#
#   bash scripts/test-on-debian-kernel.sh [--rebuild] [--image-only] [ctest arguments...]
#   e.g. bash scripts/test-on-debian-kernel.sh -R tst_linkoutage --output-on-failure
#
# Exits with ctest's exit code. The guest's root file system is made once with debootstrap and
# kept in build-vm/ (--rebuild makes it anew; it is also made anew when the package list
# changes); --image-only makes it if needed and stops. The repository (and the build tree, if
# it lies elsewhere) is shared into the guest at the same absolute path, since CTest's files
# hold absolute paths. Environment: BUILD_DIR (default build), VM_CPUS (4 to 8), VM_MEMORY
# (default 8G), VM_TMP_SIZE (the guest's /tmp, default 4G), VM_TIMEOUT (seconds, default 7200),
# VM_ACCEL (kvm or tcg; chosen by itself when unset).
#
# The guest has no network device at all: tests reach only loopback and the veth pairs they
# make in network namespaces of their own, and nothing may leave this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
VM_DIR="$ROOT/build-vm"
IMAGE="$VM_DIR/rootfs.ext4"
STAMP="$VM_DIR/rootfs.packages"
MIRROR="http://deb.debian.org/debian"
SECURITY_MIRROR="http://deb.debian.org/debian-security"
SUITE="bookworm"

rebuild=0
image_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rebuild) rebuild=1; shift ;;
    --image-only) image_only=1; shift ;;
    *) break ;;
  esac
done

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# --- Host tools -------------------------------------------------------------------------------
HOST_PACKAGES=(qemu-system-x86 debootstrap debian-archive-keyring e2fsprogs util-linux coreutils)
missing=()
for p in "${HOST_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# --- Guest image ------------------------------------------------------------------------------
# The guest gets what setup-deps.sh installs on a developer's machine, read from there so that
# a library added for the program reaches the guest too, and what the tests call themselves.
PACKAGES=()
eval "$(sed -n '/^PACKAGES=(/,/^)/p' scripts/setup-deps.sh)"
[ "${#PACKAGES[@]}" -gt 0 ] || { echo "no package list found in scripts/setup-deps.sh" >&2; exit 1; }
GUEST_PACKAGES=(linux-image-amd64 kmod procps util-linux iproute2 nftables cmake locales
  xvfb xauth "${PACKAGES[@]}")
# PID 1 in the guest. It only mounts the run's share and hands over to the script the host
# writes there for each run, so that changes to what a run does need no new image.
read -r -d '' GUEST_INIT <<'EOF' || true
#!/bin/sh
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys || mount -t sysfs sysfs /sys
mountpoint -q /dev || mount -t devtmpfs devtmpfs /dev
modprobe 9pnet_virtio && modprobe 9p
mkdir -p /run/korvessa
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 korvessa-run /run/korvessa; then
  exec /bin/bash /run/korvessa/guest.sh
fi
echo "korvessa-init: the run's share could not be mounted" >&2
echo o >/proc/sysrq-trigger
sleep 60
EOF

# What the image was made from: a change makes it anew.
wanted_stamp="$(printf '%s\n' "$SUITE" "${GUEST_PACKAGES[@]}" | sort -u
  printf '%s' "$GUEST_INIT" | sha256sum | cut -d' ' -f1)"

build_image() {
  local tree="$VM_DIR/rootfs"
  echo "== making the guest's root file system in $VM_DIR (takes several minutes)"
  mkdir -p "$VM_DIR"
  # A tree left by a broken build may still have file systems mounted below it.
  if [ -d "$tree" ]; then
    if findmnt -rn -o TARGET | grep -q "^$tree/"; then
      echo "something is still mounted below $tree: unmount it first" >&2
      exit 1
    fi
    $SUDO rm -rf --one-file-system "$tree"
  fi
  $SUDO debootstrap --variant=minbase "$SUITE" "$tree" "$MIRROR"

  # Security updates too: they bring the kernel that Debian 12 systems run today.
  $SUDO tee "$tree/etc/apt/sources.list" >/dev/null <<EOF
deb $MIRROR $SUITE main
deb $MIRROR $SUITE-updates main
deb $SECURITY_MIRROR $SUITE-security main
EOF
  # Nothing is started inside the chroot.
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$tree/usr/sbin/policy-rc.d" >/dev/null
  $SUDO chmod 755 "$tree/usr/sbin/policy-rc.d"

  # In a mount namespace of its own, so that what is mounted in the tree goes away with it even
  # when an install fails half-way (and never lies below it when the tree is deleted).
  $SUDO unshare --mount --propagation private env DEBIAN_FRONTEND=noninteractive \
    sh -c 'set -e
      tree="$1"; shift
      mount -t proc proc "$tree/proc"
      mount -t sysfs sysfs "$tree/sys"
      mount -t devpts -o newinstance,ptmxmode=0666 devpts "$tree/dev/pts"
      chroot "$tree" apt-get update
      chroot "$tree" apt-get install -y --no-install-recommends "$@"
      chroot "$tree" localedef -i de_DE -f UTF-8 de_DE.UTF-8
      chroot "$tree" apt-get clean' \
    sh "$tree" "${GUEST_PACKAGES[@]}"
  $SUDO rm -rf "$tree/var/lib/apt/lists"/* "$tree/usr/sbin/policy-rc.d" "$tree/etc/resolv.conf"

  printf '%s\n' "$GUEST_INIT" | $SUDO tee "$tree/sbin/korvessa-init" >/dev/null
  $SUDO chmod 755 "$tree/sbin/korvessa-init"
  echo korvessa-guest | $SUDO tee "$tree/etc/hostname" >/dev/null
  printf '127.0.0.1\tlocalhost\n127.0.1.1\tkorvessa-guest\n::1\tlocalhost ip6-localhost ip6-loopback\n' |
    $SUDO tee "$tree/etc/hosts" >/dev/null

  # The kernel boots from outside the image (qemu -kernel), but is the one installed in it, so
  # that it matches the modules there.
  local kernel initrd
  kernel="$(ls "$tree"/boot/vmlinuz-* | sort -V | tail -n 1)"
  initrd="$tree/boot/initrd.img-${kernel##*/vmlinuz-}"
  $SUDO cp "$kernel" "$VM_DIR/vmlinuz"
  $SUDO cp "$initrd" "$VM_DIR/initrd.img"

  # Room for what the tests leave outside /tmp (which is a tmpfs of its own).
  local size_mb
  size_mb="$(( $($SUDO du -sm "$tree" | cut -f1) + 1024 ))"
  $SUDO rm -f "$IMAGE.new"
  $SUDO mkfs.ext4 -q -F -L korvessa-guest -d "$tree" "$IMAGE.new" "${size_mb}M"
  $SUDO mv "$IMAGE.new" "$IMAGE"
  $SUDO rm -rf --one-file-system "$tree"
  printf '%s\n' "$wanted_stamp" | $SUDO tee "$STAMP" >/dev/null
  echo "== guest image ready: $IMAGE (${size_mb} MiB)"
}

mkdir -p "$VM_DIR"
# One image build at a time; runs only read the image (its writes go to a throw-away overlay).
exec 9>"$VM_DIR/.lock"
flock 9
if [ "$rebuild" = 1 ] || [ ! -f "$IMAGE" ] || [ ! -f "$VM_DIR/vmlinuz" ] || [ ! -f "$VM_DIR/initrd.img" ] \
  || [ "$(cat "$STAMP" 2>/dev/null)" != "$wanted_stamp" ]; then
  build_image
fi
flock -u 9
[ "$image_only" = 1 ] && exit 0

# --- Run --------------------------------------------------------------------------------------
BUILD_DIR="$(realpath -m "${BUILD_DIR:-build}")"
if [ ! -f "$BUILD_DIR/CTestTestfile.cmake" ]; then
  echo "no build tree at $BUILD_DIR: build first (scripts/build.sh)" >&2
  exit 1
fi

cpus="${VM_CPUS:-$(nproc)}"
[ "$cpus" -lt 4 ] && cpus=4
[ "$cpus" -gt 8 ] && cpus=8
memory="${VM_MEMORY:-8G}"
tmp_size="${VM_TMP_SIZE:-4G}"
timeout_s="${VM_TIMEOUT:-7200}"

# KVM where the processor's virtualisation serves it. On machines whose /dev/kvm is PVM (kvm_pvm,
# virtualisation done in software inside a virtual machine) only kernels built as PVM guests
# boot, and Debian's hangs before its first line: emulate there. VM_ACCEL=kvm or tcg overrides.
accel_kind="${VM_ACCEL:-}"
if [ -z "$accel_kind" ]; then
  accel_kind=kvm
  if [ ! -r /dev/kvm ] || [ ! -w /dev/kvm ] || [ -d /sys/module/kvm_pvm ]; then
    accel_kind=tcg
  fi
fi
if [ "$accel_kind" = kvm ]; then
  accel=(-enable-kvm -cpu host)
else
  echo "note: no hardware virtualisation usable here: the guest runs emulated (TCG), several times slower" >&2
  accel=(-accel tcg,thread=multi -cpu max)
fi
# passthrough keeps the owners of files the guest writes, which needs root here.
security_model=passthrough
[ "$(id -u)" -ne 0 ] && security_model=none

RUN_DIR="$(mktemp -d "${TMPDIR:-/tmp}/korvessa-vm.XXXXXX")"
qemu_pid=""
cleanup() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null || true
  rm -rf "$RUN_DIR"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

shares=(-virtfs "local,path=$RUN_DIR,mount_tag=korvessa-run,security_model=$security_model"
  -virtfs "local,path=$ROOT,mount_tag=korvessa-src,security_model=$security_model")
mounts="$ROOT=korvessa-src"
case "$BUILD_DIR/" in
  "$ROOT"/*) ;;
  *)
    shares+=(-virtfs "local,path=$BUILD_DIR,mount_tag=korvessa-build,security_model=$security_model")
    mounts+=" $BUILD_DIR=korvessa-build"
    ;;
esac

[ $# -gt 0 ] && printf '%q ' "$@" >"$RUN_DIR/args"
touch "$RUN_DIR/args"
cat >"$RUN_DIR/guest.sh" <<EOF
# Runs as PID 1 in the guest: must never end but by powering the machine off.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C
power_off() { sync; echo o >/proc/sysrq-trigger; sleep 60; }
trap power_off EXIT
mount -t tmpfs -o size=$tmp_size,mode=1777 tmpfs /tmp
mkdir -p /dev/shm /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
mount -t devpts devpts /dev/pts
ip link set lo up
for m in $mounts; do
  mkdir -p "\${m%=*}"
  mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 "\${m#*=}" "\${m%=*}" || exit
done
echo "== guest kernel: \$(uname -r) (\$(uname -v))"
# What the resend tests depend on: a kernel before 6.15 refuses the option (44).
perl -MSocket -e 'socket(my \$s, PF_INET, SOCK_STREAM, 0) or die;
  print "== TCP_RTO_MAX_MS (44): ", (setsockopt(\$s, IPPROTO_TCP, 44, pack("i", 1000))
    ? "accepted" : "refused (\$!)"), "\n"'
eval "set -- \$(cat /run/korvessa/args)"
cd "$BUILD_DIR" || exit
echo "== ctest \$*"
# gui tests draw on an X display, as in scripts/test.sh.
xvfb-run -a -s "-screen 0 1920x1080x24" ctest "\$@"
echo \$? >/run/korvessa/exit-code
EOF

echo "== booting the guest ($accel_kind, $cpus CPUs, $memory) for: ctest $*"
# -nic none and -nodefaults: the guest has no network device of any kind. The serial console
# is the only output; not -nographic, under which the firmware also draws on it, with escape
# codes that clear the terminal and leave its line wrapping off.
timeout -k 30 "$timeout_s" qemu-system-x86_64 \
  "${accel[@]}" -smp "$cpus" -m "$memory" \
  -nodefaults -display none -nic none -no-reboot \
  -serial stdio -monitor none \
  -kernel "$VM_DIR/vmlinuz" -initrd "$VM_DIR/initrd.img" \
  -append "console=ttyS0 root=/dev/vda rw rootfstype=ext4 init=/sbin/korvessa-init quiet loglevel=3 panic=-1" \
  -drive "file=$IMAGE,format=raw,if=virtio,snapshot=on" \
  "${shares[@]}" </dev/null &
qemu_pid=$!
qemu_status=0
wait "$qemu_pid" || qemu_status=$?
qemu_pid=""

if [ "$qemu_status" = 124 ] || [ "$qemu_status" = 137 ]; then
  echo "the guest did not finish within ${timeout_s} s: stopped" >&2
  exit 124
fi
if [ ! -s "$RUN_DIR/exit-code" ]; then
  echo "the guest ended without ctest's exit code (qemu exited with $qemu_status)" >&2
  exit 1
fi
exit "$(cat "$RUN_DIR/exit-code")"
