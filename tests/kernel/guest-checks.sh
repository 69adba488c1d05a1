#!/bin/sh
# Inside the guest: each check prints the reference tool's value beside
# KALVO's (kalvo-kernelcheck, kalvo-rip) and "ok" or "DIFFERS".
echo   # the firmware's last line has no end
machine=$(echo "$1" | sed -n 's/.*kalvo\.machine=\([a-z0-9]*\).*/\1/p')

for i in 1 2 3 4 5 6 7 8 9 10; do ls /dev/sg* >/dev/null 2>&1 && break; sleep 1; done
sleep 1

check() {   # name, tool, reference value, KALVO's value[, the value KALVO must show]
    want=${5-$3}
    [ "$4" = "$want" ] && r=ok || r=DIFFERS
    printf 'CHECK %-7s %-34s %-8s %-30s KALVO %-30s %s\n' "$machine" "$1" "$2" "[$3]" "[$4]" "$r"
}
note() { printf 'NOTE  %-7s %s\n' "$machine" "$*"; }
field() { echo "$1" | cut -d'|' -f"$2"; }
trim() { sed 's/^ *//; s/ *$//'; }

# Reference values
inq() { sg_inq "$1" 2>/dev/null | sed -n "s/^ *$2: *//p" | trim; }
inq_version() { sg_inq "$1" 2>/dev/null | sed -n 's/.*version=\(0x[0-9a-fA-F]*\).*/\1/p'; }
toc() {   # "tracks N leadout L" or "no disc", from cd-info
    out=$(cd-info --no-header --no-device-info --no-cddb --no-analyze --no-ioctl "$1" 2>/dev/null)
    n=$(echo "$out" | sed -n 's/^CD-ROM Track List (\([0-9]*\) - \([0-9]*\)).*/\2/p')
    l=$(echo "$out" | awk '$1 == "170:" {print $3}' | sed 's/^0*\([0-9]\)/\1/')
    [ -n "$n" ] && echo "tracks $n leadout $l" || echo "no disc"
}
disc_text() {   # kalvo-rip's "N tracks (A audio), mm:ss.ff", from cd-info
    cd-info --no-header --no-device-info --no-cddb --no-analyze --no-ioctl "$1" 2>/dev/null | awk '
        /^ *[0-9]+: / && $1 != "170:" { n++; if ($4 == "audio") a++; if (n == 1) first = $3 + 0 }
        $1 == "170:" { sub(/^0+/, "", $3); f = $3 - first
                       printf "%d tracks (%d audio), %02d:%02d.%02d\n", n, a, f / 4500, (f / 75) % 60, f % 75 }'
}
sense_of() {   # the raw sense bytes sg_raw shows, or "none"
    s=$(sg_raw -v "$@" 2>&1 | sed -n '/Raw sense data/,/^ *$/p' | sed -n '2,3p' | tr -s ' \n' ' ' | trim)
    [ -n "$s" ] && echo "$s" || echo none
}
kalvo_sense() { field "$(kalvo-kernelcheck request "$1" "$2" "$3" 2>/dev/null)" 4 | sed 's/^sense //'; }

# the host adapters KALVO numbers: SCSI hosts with a CD-ROM, in host order
hosts=$(sg_map -x | awk '$6 == 5 {print $2}' | sort -n | uniq)
adapter_of() { echo "$hosts" | awk -v h="$1" '$1 == h {print NR - 1}'; }

drives=$(kalvo-kernelcheck drives 2>/dev/null)
list=$(kalvo-rip --list 2>/dev/null)
letter_of() { echo "$drives" | awk -F'|' -v n="/dev/$1" '$2 == n {print $1}'; }

for sg in $(sg_map -x | awk '$6 == 5 {sub("/dev/", "", $1); print $1}'); do
    line=$(echo "$drives" | grep "|/dev/$sg|")
    d=$(field "$line" 1)
    sr=$(sg_map -x | awk -v n="/dev/$sg" '$1 == n {print $7}')
    path=$(readlink "/sys/class/scsi_generic/$sg")
    note "$sg ($sr) is drive $d: $path"
    set -- $(sg_map -x | awk -v n="/dev/$sg" '$1 == n {print $2, $4, $5}')
    check "$sg address (adapter:target:lun)" sg_map "$(adapter_of "$1"):$2:$3" "$(field "$line" 3)"
    check "$sg vendor" sg_inq "$(inq /dev/$sg 'Vendor identification')" "$(field "$line" 4)"
    check "$sg product" sg_inq "$(inq /dev/$sg 'Product identification')" "$(field "$line" 5)"
    check "$sg revision" sg_inq "$(inq /dev/$sg 'Product revision level')" "$(field "$line" 6)"
    version=$(inq_version /dev/$sg)
    case "$path" in
        */ata[0-9]*) check "$sg ANSI version (ATAPI: 0)" sg_inq "$version" "$(field "$line" 7)" "ansi 0" ;;
        *) check "$sg ANSI version" sg_inq "$version" "$(field "$line" 7)" "ansi $((version))" ;;
    esac
    check "$sg TOC" cd-info "$(toc "$sr")" "$(field "$line" 10)"
    rip=$(echo "$list" | grep "^$d:")
    listed=$(echo "$rip" | sed 's/.*read mode \(.*\)  disc: \(.*\)/\1|\2/')
    check "$sg kalvo-rip --list read mode" kernelcheck "$(field "$line" 9 | sed 's/^mode //')" "$(field "$listed" 1)"
    check "$sg kalvo-rip --list address" sg_map "$(adapter_of "$1"):$2:$3" \
        "$(echo "$rip" | sed -n 's/.*  (\([0-9:]*\))  read mode.*/\1/p')"
    check "$sg kalvo-rip --list identity" sg_inq \
        "$(inq /dev/$sg 'Vendor identification') $(inq /dev/$sg 'Product identification') $(inq /dev/$sg 'Product revision level')" \
        "$(echo "$rip" | sed -n 's/^[A-Z]:  \(.*\)  (.*/\1/p')"
    reference=$(disc_text "$sr")
    check "$sg kalvo-rip --list disc" cd-info "${reference:-no disc}" "$(field "$listed" 2)"
done

if [ "$machine" = q35 ]; then
    disc=$(letter_of sg0) empty=$(letter_of sg1) slow=$(letter_of sg2) ahci=$(letter_of sg3)
    # no medium, and the sense of refused commands byte for byte
    check "no medium: TEST UNIT READY" sg_raw "$(sense_of /dev/sg1 00 00 00 00 00 00)" \
        "$(kalvo_sense "$empty" 000000000000 0)"
    check "no medium: READ CD sense" sg_raw "$(sense_of -r 2352 /dev/sg1 be 00 00 00 00 00 00 00 01 10 00 00)" \
        "$(kalvo_sense "$empty" be0000000000000001100000 2352)"
    check "refused READ CD sense (virtio)" sg_raw "$(sense_of -r 2352 /dev/sg0 be 00 00 00 00 00 00 00 01 10 00 00)" \
        "$(kalvo_sense "$disc" be0000000000000001100000 2352)"
    # a host error: virtio-scsi fails READ SUB-CHANNEL of QEMU's CD with DID_ERROR
    answer=$(kalvo-kernelcheck request "$disc" 42024002000000001800 24 2>&1)
    check "READ SUB-CHANNEL (MCN): kernel's host byte" sg_raw \
        "$(sg_raw -v -r 24 /dev/sg0 42 02 40 02 00 00 00 00 18 00 2>&1 | grep -o 'DID_[A-Z_]*' | head -n 1)" \
        "$(echo "$answer" | grep -o 'DID_[A-Z_]*' | head -n 1)"
    check "READ SUB-CHANNEL (MCN): host status" kernelcheck "host 14" "$(field "$(echo "$answer" | tail -n 1)" 2)"
    # digital playback: KALVO's PLAY of the data track is refused as a drive refuses it (QEMU's takes it)
    check "digital playback: PLAY of the data track" sg_raw \
        "$(sense_of /dev/sg0 47 00 00 00 02 00 00 04 00 00 | cut -d' ' -f3,13,14)" \
        "$(kalvo_sense "$disc" 47000000020000040000 0 | cut -d' ' -f3,13,14)" "05 64 00"

    # eject and load: KALVO moves the tray, the reference tool looks, and the other way round
    mode_before=$(field "$(echo "$drives" | grep "^$disc|")" 9)
    check "KALVO ejects: status" kernelcheck "01" "$(field "$(kalvo-kernelcheck eject "$disc")" 1 | sed 's/status //')"
    check "KALVO ejected: TEST UNIT READY" sg_raw "$(sense_of /dev/sg0 00 00 00 00 00 00 | cut -d' ' -f3,13)" "02 3a"
    check "KALVO loads: status" kernelcheck "01" "$(field "$(kalvo-kernelcheck load "$disc")" 1 | sed 's/status //')"
    sg_start --eject /dev/sg3 >/dev/null 2>&1
    check "sg_start ejects: KALVO's TEST UNIT READY" sg_start "02/3A" \
        "$(field "$(kalvo-kernelcheck tur "$ahci")" 2 | sed 's/sense //' | cut -c1-5)"
    sg_start --load /dev/sg3 >/dev/null 2>&1
    sleep 1
    check "sg_start loads: KALVO's TOC" cd-info "$(toc /dev/sr3)" \
        "$(field "$(kalvo-kernelcheck drives | grep "^$ahci|")" 10)"
    check "KALVO loaded: read mode" kernelcheck "$mode_before" "$(field "$(kalvo-kernelcheck drives | grep "^$disc|")" 9)"

    # a disc change through QEMU's monitor: the next scan keeps its read mode
    echo "@@CHANGE-DISC@@"
    sleep 3
    after=$(kalvo-kernelcheck drives | grep "^$disc|")
    check "disc change: TOC" cd-info "$(toc /dev/sr0)" "$(field "$after" 10)"
    check "disc change: read mode" kernelcheck "$mode_before" "$(field "$after" 9)"

    # bus device reset
    check "KALVO resets the drive: status" kernelcheck "01" \
        "$(field "$(kalvo-kernelcheck reset "$disc")" 1 | sed 's/status //')"
    check "after the reset: read mode" kernelcheck "$mode_before" \
        "$(field "$(kalvo-kernelcheck drives | grep "^$disc|")" 9)"
    sg_reset -d /dev/sg3 >/dev/null 2>&1
    ahci_mode=$(field "$(echo "$drives" | grep "^$ahci|")" 9)
    check "sg_reset -d: KALVO's read mode" kernelcheck "$ahci_mode" \
        "$(field "$(kalvo-kernelcheck drives | grep "^$ahci|")" 9)"

    # the slow AHCI drive. QEMU's ATAPI emulation holds the whole guest while
    # it reads, so no thread of the guest runs sooner; the time-out is named
    slowata=$(letter_of sg4)
    answer=$(kalvo-kernelcheck timeout "$slowata" 16 2>/dev/null)
    first=$(echo "$answer" | head -n 1)
    note "KALVO (AHCI): $first"
    echo "$answer" | grep '^layer: ' | while read -r l; do note "AHCI $l"; done
    t0=$(date +%s)
    sg_raw -t 20 -r 2048 /dev/sg4 28 00 00 00 00 10 00 00 01 00 >/dev/null 2>&1
    note "sg_raw's READ (10) on the slow AHCI drive returned after $(( $(date +%s) - t0 )) s"
    echo "$first" | grep -q "the drive did not answer within 5 s" && named=yes || named=no
    check "slow AHCI drive: host status, time-out named" kernelcheck "09 yes" "$(field "$first" 2 | sed 's/host //') $named"

    # the slow drive: the kernel ends the read late, KALVO at its 5 s
    answer=$(kalvo-kernelcheck timeout "$slow" 16 2>/dev/null)
    first=$(echo "$answer" | head -n 1)
    ms=$(field "$first" 3 | sed 's/ms //')
    note "KALVO: $first"
    echo "$answer" | grep '^layer: ' | while read -r l; do note "$l"; done
    t0=$(date +%s)
    sg_raw -t 20 -r 2048 /dev/sg2 28 00 00 00 00 10 00 00 01 00 >/dev/null 2>&1
    note "sg_raw's READ (10) on the slow drive returned after $(( $(date +%s) - t0 )) s"
    [ "${ms:-99999}" -lt 5000 ] && within=yes || within=no
    check "slow drive: status, host status" kernelcheck "04 09" \
        "$(field "$first" 1 | sed 's/status //') $(field "$first" 2 | sed 's/host //')"
    check "slow drive: ended within 5 s" kernelcheck "yes" "$within"
    echo "$first" | grep -q "the drive did not answer within 5 s" && named=yes || named=no
    check "slow drive: the box names the time-out" kernelcheck "yes" "$named"
fi
