#!/usr/bin/env bash
# Formatting and the active floppy on a 1 GiB drive image (682 floppies of
# 1.44M), side by side with the reference tools on the same file:
#   full FormatAll   vs dd writing the same bytes (the bandwidth limit)
#   quick FormatAll  vs a loop of mkfs.fat --offset over the same slots
#   SetActiveEntry   vs dd moving the same bytes (four reads, four writes)
# Each run starts from the same image (a new sparse file for the formats, a
# formatted drive for the changes) and ends with the data flushed (fsync).
# The best of several runs counts.
# Usage: bench/run_format_bench.sh [build folder] [runs]   (default: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
# mkfs.fat is in /usr/sbin, outside an ordinary user's PATH on Debian.
export PATH="$PATH:/usr/sbin:/sbin"
build=${1:-build}
runs=${2:-3}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target format_bench -j"$(nproc)" >/dev/null
bench="$PWD/$build/bin/format_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
image="$work/E.img"
count=682
floppy=1474560
slot=1572864

. bench/timing.sh
fresh() { rm -f "$image"; truncate -s 1G "$image"; sync; }
ours() { QUORIN_DRIVES="$work" "$bench" "$@"; }

dd_full() {
    local t; t=$(now)
    dd if=/dev/zero of="$image" bs=$floppy count=$count conv=notrunc,fsync status=none
    since "$t"
}
mkfs_loop() {
    local t i; t=$(now)
    for ((i = 0; i < count; i++)); do
        mkfs.fat --offset=$((i * slot / 512)) -F 12 -f 2 -r 224 -s 1 -R 1 -M 0xF0 -g 2/18 -S 512 \
            -n "$(printf 'FLOPPY%02d' $((i + 1)))" "$image" 1440 >/dev/null 2>&1
    done
    since "$t"
}
dd_swap() {
    local t; t=$(now)
    dd if="$image" of="$image" bs=$floppy count=4 iflag=skip_bytes oflag=seek_bytes \
        skip=$((5 * slot)) seek=$((7 * slot)) conv=notrunc,fsync status=none
    since "$t"
}

full="" dd="" quick="" mkfs="" active="" back="" swap=""
for ((r = 0; r < runs; r++)); do
    fresh; full=$(min "$(ours full $count)" "$full")
    fresh; dd=$(min "$(dd_full)" "$dd")
    fresh; quick=$(min "$(ours quick $count)" "$quick")
    fresh; mkfs=$(min "$(mkfs_loop)" "$mkfs")
    fresh; ours full $count >/dev/null; sync
    active=$(min "$(ours active 5)" "$active")
    back=$(min "$(ours active 0)" "$back")
    swap=$(min "$(dd_swap)" "$swap")
done

row() { printf '%-30s %8.3f s   %-20s %8.3f s   %s\n' "$1" "$2" "$3" "$4" "$5"; }
echo "1 GiB drive image, $count floppies of 1.44M, best of $runs runs"
row "CreateTable+FormatAll full" "$full" "dd, same bytes" "$dd" "ours/dd = $(ratio "$full" "$dd")  (goal <= 1.5)"
row "CreateTable+FormatAll quick" "$quick" "mkfs.fat loop" "$mkfs" \
    "mkfs.fat/ours = $(ratio "$mkfs" "$quick")  (goal >= 20)"
row "SetActiveEntry 0 -> 5" "$active" "dd, same transfers" "$swap" "ours/dd = $(ratio "$active" "$swap")"
row "SetActiveEntry 5 -> 0" "$back" "dd, same transfers" "$swap" "ours/dd = $(ratio "$back" "$swap")"
