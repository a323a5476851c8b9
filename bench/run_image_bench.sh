#!/usr/bin/env bash
# quorin image put of 100 1.44M images into floppies 0-99 of a prepared drive
# image, side by side with a dd loop that writes the same bytes to the same
# places (one dd a floppy, the image in one block, conv=notrunc). quorin syncs
# each floppy as it is written; the second dd loop does the same
# (conv=notrunc,fsync), for comparison. The image files are read once before
# the runs, so every run finds them in the page cache. The best of several
# runs counts.
# Usage: bench/run_image_bench.sh [build folder] [runs]   (default: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target quorin format_bench -j4 >/dev/null
quorin="$PWD/$build/bin/quorin"
format_bench="$PWD/$build/bin/format_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export QUORIN_DRIVES="$work"
drive="$work/E.img"
count=100
floppy=1474560
slot=1572864

. bench/timing.sh

truncate -s $((count * slot + (1 << 20))) "$drive"
"$format_bench" quick $count >/dev/null
images=()
for ((i = 0; i < count; i++)); do
    head -c $floppy /dev/urandom >"$work/$i.img"
    images+=("$work/$i.img")
done
cat "${images[@]}" >/dev/null
sync

ours() {
    local t; t=$(now)
    "$quorin" image put --yes --quiet "${images[@]}" E:0
    since "$t"
}
dd_loop() {
    local t i; t=$(now)
    for ((i = 0; i < count; i++)); do
        dd if="$work/$i.img" of="$drive" bs=$floppy oflag=seek_bytes seek=$((i * slot)) conv=notrunc$1 status=none
    done
    since "$t"
}

put="" dd="" ddsync=""
for ((r = 0; r < runs; r++)); do
    sync; put=$(min "$(ours)" "$put")
    sync; dd=$(min "$(dd_loop "")" "$dd")
    sync; ddsync=$(min "$(dd_loop ",fsync")" "$ddsync")
done
# What landed is what dd would have written.
for ((i = 0; i < count; i += 33)); do
    cmp -s -n $floppy "$work/$i.img" <(tail -c +$((i * slot + 1)) "$drive") || { echo "floppy $i differs" >&2; exit 1; }
done

row() { printf '%-34s %8.3f s   %-26s %8.3f s   %s\n' "$1" "$2" "$3" "$4" "$5"; }
echo "$count images of 1.44M into floppies 0-$((count - 1)), best of $runs runs; load: $(uptime | sed 's/.*load average: //')"
row "quorin image put" "$put" "dd loop, conv=notrunc" "$dd" "quorin/dd = $(ratio "$put" "$dd")  (goal <= 1.1)"
row "quorin image put" "$put" "dd loop, conv=notrunc,fsync" "$ddsync" "quorin/dd = $(ratio "$put" "$ddsync")"
