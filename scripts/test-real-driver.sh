#!/usr/bin/env bash
# dorvikctl through real Linux serial drivers: a QEMU guest (TCG, no KVM
# needed) with QEMU's FTDI converter (usb-serial, driver ftdi_sio) and a 16550
# UART (isa-serial, driver 8250), their host ends on gemsim. In the guest:
# `dorvikctl ports`, `read` and `set` on both devices, and a converter pulled
# out (QEMU's device_del) while `set` waits for the module's answer, which
# must end at once with exit status 6 and "may have reached the module".
# The FTDI converter runs twice: with its latency timer at 1 ms, as dorvikctl
# asks, and at the driver's default 16 ms (the request refused). When the
# guest's kernel has the USB gadget modules, a cdc_acm converter runs too: a
# gadget serial port on dummy_hcd in the guest, with a gemsim of its own
# there. Every module but the pulled one needs the 55 ms gap after its answer
# (gemsim --min-gap 55); each step's time is reported.
#
# The guest boots the host's kernel (/boot/vmlinuz-$(uname -r) with
# /lib/modules/$(uname -r)) when both are there, else Debian's
# linux-image-amd64, fetched once with apt-get download into the cache
# folder; DORVIK_GUEST_KERNEL and DORVIK_GUEST_MODULES name others. Its root
# is a small busybox initramfs made here; it reads the host's file system
# (the built dorvikctl and its libraries) through 9p, read-only.
#
# Usage: scripts/test-real-driver.sh [build dir]
# Exit status 0 when every step did what it should, 1 when one did not, 2
# when the guest could not be made or did not finish.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="$(realpath "${1:-build}")"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/dorvik-real-driver"
GUEST_TIMEOUT="${DORVIK_GUEST_TIMEOUT:-540}"

for program in dorvikctl gemsim; do
  [[ -x "$BUILD_DIR/bin/$program" ]] || {
    echo "$BUILD_DIR/bin/$program not found: build it first" >&2
    exit 2
  }
done
# What a fresh machine lacks: the emulator, the pty bridge, and `file` to tell a static busybox.
scripts/install-deps.sh qemu-system-x86 socat file
command -v qemu-system-x86_64 >/dev/null || { echo "qemu-system-x86_64 not found (apt-get install qemu-system-x86)" >&2; exit 2; }
command -v socat >/dev/null || { echo "socat not found (apt-get install socat)" >&2; exit 2; }

# ---------------------------------------------------------------- kernel, modules, busybox
fetch_deb() { # package -> extracted into $CACHE/root
  mkdir -p "$CACHE/debs" "$CACHE/root"
  (cd "$CACHE/debs" && apt-get download "$1" >/dev/null)
  dpkg-deb -x "$(ls -t "$CACHE"/debs/"$1"_*.deb | head -1)" "$CACHE/root"
}
kernel="${DORVIK_GUEST_KERNEL:-}"
modules="${DORVIK_GUEST_MODULES:-}"
if [[ -z "$kernel" && -r "/boot/vmlinuz-$(uname -r)" && -d "/lib/modules/$(uname -r)" ]]; then
  kernel="/boot/vmlinuz-$(uname -r)"
  modules="/lib/modules/$(uname -r)"
fi
if [[ -z "$kernel" ]]; then
  if ! ls "$CACHE"/root/boot/vmlinuz-* >/dev/null 2>&1; then
    echo "fetching Debian's kernel package into $CACHE"
    fetch_deb "$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-/ { print $2; exit }')"
  fi
  kernel="$(ls "$CACHE"/root/boot/vmlinuz-* | head -1)"
  modules="$CACHE/root/lib/modules/${kernel##*/vmlinuz-}"
fi
busybox="$(command -v busybox || true)"
if [[ -z "$busybox" ]] || ! file "$busybox" | grep -q 'statically linked'; then
  [[ -x "$CACHE/root/bin/busybox" ]] || fetch_deb busybox-static
  busybox="$CACHE/root/bin/busybox"
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# ---------------------------------------------------------------- the guest's initramfs
# The drivers and what they need, each after the modules it depends on; one
# built into the kernel is simply not there.
mkdir -p "$work/initrd"/{bin,dev,proc,sys,host,modules}
cp "$busybox" "$work/initrd/bin/busybox"
declare -A added=()
add_module() {
  local m=$1 file deps d
  [[ -z "${added[$m]:-}" ]] || return 0
  added[$m]=1
  file="$(find "$modules/kernel" \( -name "$m.ko" -o -name "$m.ko.xz" -o -name "$m.ko.zst" \) | head -1)"
  [[ -n "$file" ]] || return 0
  case "$file" in
  *.xz) xz -dc "$file" >"$work/initrd/modules/$m.ko" ;;
  *.zst) zstd -qdc "$file" >"$work/initrd/modules/$m.ko" ;;
  *) cp "$file" "$work/initrd/modules/$m.ko" ;;
  esac
  deps="$(grep -a -o 'depends=[^[:cntrl:]]*' "$work/initrd/modules/$m.ko" | head -1 | cut -d= -f2)"
  for d in ${deps//,/ }; do add_module "$d"; done
  echo "$m" >>"$work/initrd/modules.list"
}
for m in xhci-pci ftdi_sio virtio_pci 9pnet_virtio 9p; do add_module "$m"; done
# A cdc_acm converter inside the guest: the gadget's serial function on the
# dummy controller, and the host side's driver. usb_f_acm before g_serial,
# which asks for it by name.
gadget=""
if [[ -n "$(find "$modules/kernel" -name 'dummy_hcd.ko*' | head -1)" &&
  -n "$(find "$modules/kernel" -name 'g_serial.ko*' | head -1)" &&
  -n "$(find "$modules/kernel" -name 'usb_f_acm.ko*' | head -1)" ]]; then
  for m in cdc-acm dummy_hcd usb_f_acm g_serial; do add_module "$m"; done
  gadget=1
else
  echo "the guest's kernel has no USB gadget modules (dummy_hcd, g_serial, usb_f_acm): no cdc_acm converter"
fi
cat >"$work/initrd/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /modules.list); do insmod /modules/$m.ko || echo "GUEST no module $m"; done
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144 hostroot /host || echo "GUEST no 9p"
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t devtmpfs dev /host/dev
mount -t tmpfs run /host/run
mkdir -p /host/dev/pts
mount -t devpts devpts /host/dev/pts
# Both USB converters enumerated; two minutes at most (an emulated guest on
# a loaded host is slow), then what is there is said.
for i in $(seq 1 1200); do
  [ -e /dev/ttyUSB0 ] && [ -e /dev/ttyUSB1 ] && break
  sleep 0.1
done
[ -e /dev/ttyUSB0 ] && [ -e /dev/ttyUSB1 ] || echo "GUEST converters not enumerated: $(ls /dev/ttyUSB* 2>&1)"
chroot /host /bin/sh "$(cat /steps.path)"
echo "GUEST DONE"
poweroff -f
EOF
chmod +x "$work/initrd/init"
# The steps run in the guest on the host's files; the build folder is seen there as here.
cat >"$work/steps.sh" <<EOF
ctl="$BUILD_DIR/bin/dorvikctl"
sim="$BUILD_DIR/bin/gemsim"
refuse_serial_flags="$work/refuse-serial-flags.so"
ftdilog="$work/ftdi.log"
uartlog="$work/uart.log"
gadget="$gadget"
EOF
cat >>"$work/steps.sh" <<'EOF'
export HOME=/run/dorvik XDG_CONFIG_HOME=/run/dorvik QT_QPA_PLATFORM=offscreen
mkdir -p /run/dorvik /run/lock  # Qt keeps its port lock files in /run/lock
# The converters by their USB serial numbers.
for t in /sys/class/tty/ttyUSB*; do
  case "$(cat "$t/device/../../serial" 2>/dev/null)" in
  DORVIK-FTDI) ftdi=/dev/${t##*/} ;;
  DORVIK-PULL) pulled=/dev/${t##*/} ;;
  esac
done
# The module's log of the steps that follow (gemsim --log): a step's bus
# time runs from its first request to its last answer there, without the
# process start, which the emulated guest makes slow.
buslog=""
step() {
  name=$1
  shift
  start=$(date +%s%N)
  from=$( [ -n "$buslog" ] && wc -l <"$buslog" || echo 0)
  "$@" >/run/out 2>&1
  status=$?
  echo "STEP $name $status"
  bus=""
  if [ -n "$buslog" ]; then
    bus=$(tail -n +$((from + 1)) "$buslog" | awk '
      function ms(t) { split(t, p, ":"); return ((p[1] * 60 + p[2]) * 60 + p[3]) * 1000 }
      $2 == "RX" && first == "" { first = ms($1) }
      $2 == "TX" { last = ms($1) }
      END { if (first != "" && last != "") printf ", on the bus %d ms", last - first }')
  fi
  echo "TIME $name $((($(date +%s%N) - start) / 1000000)) ms$bus"
  sed 's/^/  | /' /run/out
}
latency_timer="/sys/bus/usb-serial/devices/${ftdi##*/}/latency_timer"
# The driver's timer, read while the step holds the port open.
with_latency() {
  name=$1
  shift
  ( seen=""
    for i in $(seq 1 40); do
      now=$(cat "$latency_timer")
      case " $seen " in *" $now "*) ;; *) seen="$seen $now" ;; esac
      sleep 0.1
    done
    echo "LATENCY $name$seen" ) &
  step "$name" "$@"
  wait
}
step ports "$ctl" ports
# The driver's default; the emulated chip reports 0 of its own.
echo 16 >"$latency_timer"
buslog="$ftdilog"
with_latency ftdi-read "$ctl" read --port "$ftdi"
step ftdi-set "$ctl" set 1 on --port "$ftdi"
step ftdi-after "$ctl" read --port "$ftdi"
step ftdi-poll-cycle-read "$ctl" --poll-cycle read --port "$ftdi"
# The driver's default: the request for low latency refused (as a driver or
# a system that does not offer it would).
with_latency ftdi16-read env LD_PRELOAD="$refuse_serial_flags" "$ctl" read --port "$ftdi"
step ftdi16-set env LD_PRELOAD="$refuse_serial_flags" "$ctl" set 4 on --port "$ftdi"
buslog="$uartlog"
step uart-read "$ctl" read --port /dev/ttyS1
step uart-set "$ctl" set 2 on --port /dev/ttyS1
step uart-poll-cycle-read "$ctl" --poll-cycle read --port /dev/ttyS1
buslog=""
step placeholder-read "$ctl" read --port /dev/ttyS2
if [ -n "$gadget" ]; then
  for i in $(seq 1 100); do [ -e /dev/ttyGS0 ] && [ -e /dev/ttyACM0 ] && break; sleep 0.1; done
  "$sim" --link /run/acm-sim --log /run/acm.log --min-gap 55 >/dev/null &
  for i in $(seq 1 100); do [ -e /run/acm-sim ] && break; sleep 0.1; done
  socat /dev/ttyGS0,raw,echo=0 /run/acm-sim,raw,echo=0 &
  sleep 0.5
  buslog=/run/acm.log
  step acm-read "$ctl" read --port /dev/ttyACM0
  step acm-set "$ctl" set 5 on --port /dev/ttyACM0
  step acm-poll-cycle-read "$ctl" --poll-cycle read --port /dev/ttyACM0
  echo "ACM DRIVER $(basename "$(readlink /sys/class/tty/ttyACM0/device/driver)")"
  echo "ACM IGNORED $(grep -c ignored /run/acm.log)"
  buslog=""
fi
echo "PULL READY"
step pulled-set "$ctl" set 3 on --port "$pulled"
EOF
echo "$work/steps.sh" >"$work/initrd/steps.path"
(cd "$work/initrd" && find . | "$busybox" cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initrd.gz"

# A driver that refuses the serial flags (TIOCSSERIAL), for the FTDI
# converter at its default latency timer; loaded into dorvikctl alone.
cat >"$work/refuse-serial-flags.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (request == TIOCSSERIAL) {
    errno = EINVAL;
    return -1;
  }
  static int (*next)(int, unsigned long, ...);
  if (!next)
    next = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
  return next(fd, request, arg);
}
EOF
cc -shared -fPIC -O2 -o "$work/refuse-serial-flags.so" "$work/refuse-serial-flags.c" -ldl

# ---------------------------------------------------------------- the host ends
start_sim() { # name, gemsim options...
  local name=$1
  shift
  "$BUILD_DIR/bin/gemsim" --link "$work/$name" --log "$work/$name.log" "$@" >/dev/null &
  pids+=($!)
  for _ in $(seq 1 1200); do [[ -e "$work/$name" ]] && return; sleep 0.05; done
  echo "gemsim for $name did not start in 60 s: $(cat "$work/$name.log" 2>&1)" >&2
  exit 2
}
start_sim ftdi --min-gap 55
start_sim uart --min-gap 55
# The module carries the write out but its answer never comes: the tool is
# still waiting when the converter is pulled.
start_sim pull --drop-write-answer

started=$(date +%s)
qemu-system-x86_64 -machine pc,accel=tcg -m 512 -nodefaults -display none -no-reboot \
  -kernel "$kernel" -initrd "$work/initrd.gz" \
  -append "console=ttyS0 quiet panic=-1 8250.nr_uarts=4" \
  -serial "file:$work/console.log" \
  -chardev "serial,id=uart,path=$work/uart" -device isa-serial,chardev=uart,index=1 \
  -device qemu-xhci,id=xhci \
  -chardev "serial,id=ftdi,path=$work/ftdi" -device usb-serial,id=ftdi,chardev=ftdi,bus=xhci.0,serial=DORVIK-FTDI \
  -chardev "serial,id=pull,path=$work/pull" -device usb-serial,id=pull,chardev=pull,bus=xhci.0,serial=DORVIK-PULL \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -monitor "unix:$work/monitor,server,nowait" &
qemu=$!
pids+=($qemu)

# Pull the converter as soon as its write request reached the module.
pulled_at=""
while kill -0 "$qemu" 2>/dev/null; do
  if (($(date +%s) - started > GUEST_TIMEOUT)); then
    echo "the guest did not finish within $GUEST_TIMEOUT s" >&2
    cat "$work/console.log" >&2 || true
    exit 2
  fi
  if [[ -z "$pulled_at" ]] && grep -q ' RX A4 52 F0 B1 01 55' "$work/pull.log" 2>/dev/null; then
    echo "device_del pull" | socat - "UNIX-CONNECT:$work/monitor" >/dev/null
    pulled_at=$(date +%s)
  fi
  sleep 0.05
done
wait "$qemu" || true
echo "guest ran $(($(date +%s) - started)) s"
console="$(tr -d '\r' <"$work/console.log")"
echo "$console" | grep -E '^(STEP|  \||GUEST|PULL|LATENCY|ACM)' || true
echo "times (TCG guest, process start included):"
echo "$console" | grep '^TIME' | sed 's/^TIME /  /' || true

failed=0
expect() { # what, pattern
  if ! grep -qE -- "$2" <<<"$console"; then
    echo "FAILED: $1" >&2
    failed=1
  fi
}
expect "the guest finished" '^GUEST DONE'
expect "ports lists the 16550 with its driver" '^  \|   /dev/ttyS1 .*driver serial(8250)?$'
expect "ports lists the FTDI converter with its driver" '^  \|   /dev/ttyUSB[01] .*USB 0403:6001.*driver ftdi_sio'
expect "ports: a reserved ttyS without a UART has no hardware" '^  \|   COM3  /dev/ttyS2 +no hardware'
for step in ftdi-read ftdi-set ftdi-after ftdi-poll-cycle-read ftdi16-read ftdi16-set uart-read \
  uart-set uart-poll-cycle-read; do
  expect "$step exits 0" "^STEP $step 0\$"
done
expect "a new read through the FTDI converter holds row 1" '^  \| flags: 83 40 00 00 00$'
expect "the write through the 16550 holds row 2" '^  \| after: +85 40 00 00 00$'
expect "a reserved ttyS without a UART: exit status 2" '^STEP placeholder-read 2$'
expect "a reserved ttyS without a UART is named so" 'cannot open /dev/ttyS2: no hardware'
expect "the pulled converter: exit status 6" '^STEP pulled-set 6$'
expect "the FTDI converter's latency timer at 1 ms as asked" '^LATENCY ftdi-read( 16)? 1( 16)?$'
expect "the FTDI converter's latency timer at the driver's 16 ms" '^LATENCY ftdi16-read 16$'
if [[ -n "$gadget" ]]; then
  for step in acm-read acm-set acm-poll-cycle-read; do
    expect "$step exits 0" "^STEP $step 0\$"
  done
  expect "the gadget's port is on cdc_acm" '^ACM DRIVER cdc_acm$'
  expect "no request came to the cdc_acm module too soon" '^ACM IGNORED 0$'
fi
for log in ftdi uart; do
  if grep -q ignored "$work/$log.log"; then
    echo "FAILED: a request came to the $log module sooner than 55 ms after its answer" >&2
    grep ignored "$work/$log.log" >&2
    failed=1
  fi
done
expect "the pulled converter is named" 'was disconnected while writing the flags.*may have reached the module'
if grep -q 'works, but no module' <<<"$console"; then
  echo "FAILED: a message claims the converter works" >&2
  failed=1
fi
[[ -n "$pulled_at" ]] || { echo "FAILED: the write to the pulled converter never came" >&2; failed=1; }
if ((failed)); then
  echo "The guest's console:" >&2
  tail -n 60 "$work/console.log" >&2
  echo "real-driver check: FAILED" >&2
  exit 1
fi
echo "real-driver check: passed"
