#!/usr/bin/env bash
# The real-drive path against Debian's kernel under QEMU (software emulation):
# an initramfs with busybox, kalvo-rip, the layer, the check tool, the
# reference tools (sg3-utils, libcdio-utils), their libraries and the drive
# modules; guest-checks.sh prints each check with the reference tool's value
# beside KALVO's. Two boots: q35 (virtio-scsi CD with a disc, an empty one, a
# slow one, an AHCI CD and a slow one) and pc (the legacy IDE CD).
#   tests/kernel/run-kernel-test.sh [BUILD_DIR]
# Exit 0 when every check agrees (or the test cannot run here: one SKIPPED
# line says why), 1 otherwise.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
skip() { echo "kernel test: SKIPPED: $*"; exit 0; }

qemu=$(command -v qemu-system-x86_64) || skip "qemu-system-x86_64 is not installed (scripts/deps.sh kernel)"
kernel=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)
[ -n "$kernel" ] && [ -r "$kernel" ] || skip "no readable kernel image /boot/vmlinuz-* (package linux-image-amd64)"
kver=${kernel#/boot/vmlinuz-}
[ -d "/lib/modules/$kver" ] || skip "no modules for kernel $kver in /lib/modules"
busybox=$(command -v busybox) || skip "busybox is not installed (package busybox-static)"
for tool in sg_inq sg_raw sg_map sg_reset sg_start cd-info cpio modprobe ldd; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/deps.sh kernel)"
done
for f in kalvo-rip kalvo-kernelcheck libwnaspi32.so; do
    [ -e "$build/bin/$f" ] || { echo "kernel test: $build/bin/$f is missing: build first"; exit 1; }
done

work=$(mktemp -d /tmp/kalvo-kernel.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root"/{bin,dev,proc,sys,tmp,etc,modules}

# Programs and every library ldd finds for them.
add_program() {
    cp "$1" "$root/bin/"
    ldd "$1" 2>/dev/null | awk '/=>/ && $3 ~ /^\// {print $3} /^[ \t]*\/[^ ]*ld-linux/ {print $1}' |
        while read -r lib; do
            [ -e "$root$lib" ] || { mkdir -p "$root$(dirname "$lib")"; cp -L "$lib" "$root$lib"; }
        done
}
cp "$busybox" "$root/bin/busybox"
for f in kalvo-rip kalvo-kernelcheck libwnaspi32.so; do add_program "$build/bin/$f"; done
for tool in sg_inq sg_raw sg_map sg_reset sg_start cd-info; do add_program "$(command -v "$tool")"; done
[ -e "$root/lib64/ld-linux-x86-64.so.2" ] || { mkdir -p "$root/lib64"; cp -L /lib64/ld-linux-x86-64.so.2 "$root/lib64/"; }

# The modules the drives need, in the order modprobe would load them.
: > "$root/modules/order"
for m in virtio_pci virtio_scsi ahci ata_piix ata_generic sr_mod sg; do
    modprobe -S "$kver" --show-depends "$m" 2>/dev/null | awk '$1 == "insmod" {print $2}'
done | awk '!seen[$0]++' | while read -r ko; do
    name=$(basename "$ko")
    case "$ko" in
        *.xz) xz -dc "$ko" > "$root/modules/${name%.xz}"; name=${name%.xz} ;;
        *.zst) zstd -qdc "$ko" > "$root/modules/${name%.zst}"; name=${name%.zst} ;;
        *) cp "$ko" "$root/modules/" ;;
    esac
    echo "$name" >> "$root/modules/order"
done
[ -s "$root/modules/order" ] || skip "modprobe finds no drive modules for kernel $kver"

cp "$here/guest-checks.sh" "$root/checks.sh"
cat > "$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin LD_LIBRARY_PATH=/bin HOME=/tmp XDG_CONFIG_HOME=/tmp/config
mount -t proc proc /proc; mount -t sysfs sys /sys; mount -t devtmpfs dev /dev
for m in $(cat /modules/order); do insmod /modules/$m 2>/dev/null; done
sh /checks.sh "$(cat /proc/cmdline)"
echo "@@END@@"
poweroff -f
INIT
chmod +x "$root/init" "$root/checks.sh"
(cd "$root" && find . | cpio -o -H newc --quiet) > "$work/initrd"

# Discs: two small ISO 9660 volumes of different lengths (a disc change shows).
make_iso() {   # file blocks label
    dd if=/dev/zero of="$1" bs=2048 count="$2" status=none
    printf '\001CD001\001\000%-32s%-32s' LINUX "$3" | dd of="$1" bs=2048 seek=16 conv=notrunc status=none
    printf '\377CD001\001' | dd of="$1" bs=2048 seek=17 conv=notrunc status=none
}
make_iso "$work/disc1.iso" 600 KALVO_ONE
make_iso "$work/disc2.iso" 900 KALVO_TWO
mkfifo "$work/mon.in" "$work/mon.out"
cat "$work/mon.out" > /dev/null &   # the monitor's answers, not needed
reader=$!
trap 'kill "$reader" 2>/dev/null; rm -rf "$work"' EXIT

changes=0
boot() {   # machine, then the drive options
    local machine=$1
    shift
    timeout 120 "$qemu" -M "$machine" -accel tcg -smp 2 -m 1024 -nographic -no-reboot -nodefaults -serial stdio \
        -kernel "$kernel" -initrd "$work/initrd" -append "console=ttyS0 quiet panic=-1 kalvo.machine=$machine" \
        -monitor "pipe:$work/mon" "$@" 2>&1 |
        while IFS= read -r line; do
            line=${line%$'\r'}
            case "$line" in
                *@@CHANGE-DISC@@*) echo "change cd0 $work/disc$((++changes % 2 + 1)).iso raw read-only" > "$work/mon.in" ;;
                CHECK*|SUMMARY*|NOTE*) echo "$line" ;;
            esac
            echo "$line" >> "$work/console.log"
        done
}

start=$(date +%s)
echo "kernel test: $kernel under QEMU ($("$qemu" --version | head -n 1)), software emulation"
{
    boot q35 \
        -device virtio-scsi-pci,id=vs \
        -drive if=none,id=cd0,media=cdrom,format=raw,readonly=on,file="$work/disc1.iso" \
        -device scsi-cd,bus=vs.0,scsi-id=0,lun=0,drive=cd0,product="KALVO DISC" \
        -drive if=none,id=cd1,media=cdrom \
        -device scsi-cd,bus=vs.0,scsi-id=1,lun=0,drive=cd1,product="KALVO EMPTY" \
        -blockdev driver=null-co,node-name=slow,size=1228800,latency-ns=8000000000,read-zeroes=on \
        -device scsi-cd,bus=vs.0,scsi-id=2,lun=0,drive=slow,product="KALVO SLOW" \
        -drive if=none,id=cd3,media=cdrom,format=raw,readonly=on,file="$work/disc1.iso" \
        -device ide-cd,bus=ide.0,drive=cd3,ver=AHCI \
        -blockdev driver=null-co,node-name=slowata,size=1228800,latency-ns=8000000000,read-zeroes=on \
        -device ide-cd,bus=ide.1,drive=slowata,ver=SLOW
    boot pc \
        -drive if=none,id=cd4,media=cdrom,format=raw,readonly=on,file="$work/disc1.iso" \
        -device ide-cd,bus=ide.1,unit=0,drive=cd4,ver=PIIX
} | tee "$work/checks.log"
took=$(( $(date +%s) - start ))
passed=$(grep -c '^CHECK.* ok$' "$work/checks.log")
failed=$(grep -c '^CHECK.* DIFFERS$' "$work/checks.log")
ends=$(grep -c '@@END@@' "$work/console.log")
echo "kernel test: $passed checks agree, $failed differ, $ends of 2 boots ran to the end, ${took} s"
if [ "$ends" -ne 2 ] || [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
    echo "kernel test: FAILED; the guest's console:"
    tail -n 60 "$work/console.log"
    exit 1
fi
