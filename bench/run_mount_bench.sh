#!/usr/bin/env bash
# quorin mount against mtools, side by side, each side run as a user runs it:
#   cp    cp of 200 files of 4 KiB into floppy 3 through the mount, from
#         quorin mount to the end of fusermount3 -u (the mount's process
#         gone, the drive's lock free)
#         vs one mcopy of the same files at floppy 3's offset
#         (each from the same freshly formatted image, each ending with the
#         image flushed to disk)
#   find  find MOUNTPOINT -type f over a drive of 682 floppies of 30 files,
#         on a tree mounted afresh (nothing of it in the kernel's caches)
#         vs a loop of mdir -/ over the 682 slots
#   read  reading a 1 MiB file through a tree mounted afresh
#         vs mtype of it
# The best of several runs counts; the page cache of the image is warm for
# both sides. Needs FUSE (/dev/fuse and the right to mount with it).
# Usage: bench/run_mount_bench.sh [build folder] [runs]   (default: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target quorin format_bench -j"$(nproc)" >/dev/null
quorin="$PWD/$build/bin/quorin"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-bench-XXXXXX")
point="$work/mnt"
cleanup() {
    mountpoint -q "$point" 2>/dev/null && fusermount3 -u "$point"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/drives" "$work/large" "$work/src" "$work/one" "$point"
image="$work/drives/E.img"
slot=$((3072 * 512))  # a 1.44M floppy's slot
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null
q() { QUORIN_DRIVES="$work/drives" "$quorin" "$@"; }

. bench/timing.sh
fail() { cat "$work/err" >&2 2>/dev/null; echo "failed: $*" >&2; exit 1; }
# Mounts the drive folder's E: on the mount point.
mount_tree() { QUORIN_DRIVES="$1" "$quorin" mount E: "$point" 2>"$work/err" || fail "quorin mount"; }
# Unmounts and waits for the mount's process to let go of the drive.
unmount_tree() {
    fusermount3 -u "$point" 2>"$work/err" || fail "fusermount3 -u"
    flock "$1" true
}

truncate -s 64M "$image"
q format E: --type 1.44M --quick --yes >/dev/null
cp --sparse=always "$image" "$work/formatted.img"
for ((i = 1; i <= 200; i++)); do head -c 4096 /dev/urandom >"$work/src/$(printf 'F%03d.BIN' "$i")"; done
files=("$work"/src/*)
fresh() { cp --sparse=always "$work/formatted.img" "$image"; sync; }
listed() { mdir -b -i "$image@@$((3 * slot))" ::/ 2>/dev/null | grep -c '^::/F[0-9]*\.BIN$' || true; }

# 682 floppies of 30 files each (sparse), and a 1 MiB file on floppy 3 of E:.
truncate -s $((682 * slot + (1 << 20))) "$work/large/E.img"
QUORIN_DRIVES="$work/large" "$PWD/$build/bin/format_bench" quick 682 >/dev/null
for ((i = 1; i <= 30; i++)); do head -c 2000 /dev/urandom >"$work/one/$(printf 'FILE%02d.TXT' "$i")"; done
for ((n = 0; n < 682; n++)); do mcopy -i "$work/large/E.img@@$((n * slot))" "$work"/one/* ::/ || fail "mcopy $n"; done
head -c $((1 << 20)) /dev/urandom >"$work/big.bin"

cp_ours() {
    local t; t=$(now)
    mount_tree "$work/drives"
    cp "${files[@]}" "$point/3/" 2>"$work/err" || fail "cp"
    unmount_tree "$image"
    sync "$image"
    since "$t"
}
cp_mtools() {
    local t; t=$(now)
    mcopy -i "$image@@$((3 * slot))" "${files[@]}" ::/ 2>"$work/err" || fail mcopy
    sync "$image"
    since "$t"
}
find_ours() {
    mount_tree "$work/large"
    local t; t=$(now)
    find "$point" -type f >"$work/found" 2>"$work/err" || fail find
    since "$t"
    unmount_tree "$work/large/E.img"
}
find_mtools() {
    local t n; t=$(now)
    for ((n = 0; n < 682; n++)); do mdir -/ -i "$work/large/E.img@@$((n * slot))" ::/ >/dev/null 2>"$work/err" || fail mdir; done
    since "$t"
}
read_ours() {
    mount_tree "$work/drives"
    local t; t=$(now)
    cat "$point/3/big.bin" >"$work/read" 2>"$work/err" || fail cat
    since "$t"
    unmount_tree "$image"
}
read_mtools() {
    local t; t=$(now)
    mtype -i "$image@@$((3 * slot))" ::/big.bin >"$work/read" 2>"$work/err" || fail mtype
    since "$t"
}

oc="" mc="" of="" mf="" orr="" mr=""
for ((r = 0; r < runs; r++)); do
    fresh; mc=$(min "$(cp_mtools)" "$mc")
    [ "$(listed)" -eq 200 ] || fail "mcopy left $(listed) files"
    fresh; oc=$(min "$(cp_ours)" "$oc")
    [ "$(listed)" -eq 200 ] || fail "cp through the mount left $(listed) files"
    of=$(min "$(find_ours)" "$of")
    [ "$(wc -l <"$work/found")" -eq $((682 * 30)) ] || fail "find found $(wc -l <"$work/found") files"
    mf=$(min "$(find_mtools)" "$mf")
done
fresh
mcopy -i "$image@@$((3 * slot))" "$work/big.bin" ::/big.bin
for ((r = 0; r < runs; r++)); do
    orr=$(min "$(read_ours)" "$orr")
    cmp -s "$work/read" "$work/big.bin" || fail "the file read through the mount differs"
    mr=$(min "$(read_mtools)" "$mr")
    cmp -s "$work/read" "$work/big.bin" || fail "mtype read another file"
done

row() {
    printf '%-44s quorin %8.4f s   mtools %8.4f s   quorin/mtools = %s  (goal <= %s)\n' "$1" "$2" "$3" \
        "$(ratio "$2" "$3")" "$4"
}
echo "quorin mount against mtools, best of $runs runs; $(uptime | sed 's/^ *//')"
row "cp 200 files of 4 KiB, mount to unmount" "$oc" "$mc" 1.0
row "find -type f, 682 floppies of 30 files" "$of" "$mf" 0.05
row "read a 1 MiB file" "$orr" "$mr" 1.0
