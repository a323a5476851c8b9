#!/usr/bin/env bash
# Checking every floppy of a drive in one call, side by side with what a user
# does without it, on a 1 GiB drive image (682 floppies of 1.44M, 30 files in
# three folders on each):
#   quorin check E:   vs  a loop that cuts each slot out with dd and runs fsck.fat -n on it
# Both sides must find every floppy sound. The best of several runs counts;
# the page cache is warm for both sides.
# Usage: bench/run_check_bench.sh [build folder] [runs]   (default: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target quorin access_bench -j"$(nproc)" >/dev/null
quorin="$PWD/$build/bin/quorin"
PATH="$PATH:/usr/sbin:/sbin"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
image="$work/E.img"
count=682
truncate -s 1G "$image"
QUORIN_DRIVES="$work" "$PWD/$build/bin/access_bench" prepare $count

. bench/timing.sh

check_all() {
    local t; t=$(now)
    QUORIN_DRIVES="$work" "$quorin" check E: --quiet >"$work/check.out"
    since "$t"
}
# fsck.fat -n exits 1 on the tools' floppies for the label note alone (see
# the README); any line but its version, the note and its summary is a finding.
fsck_all() {
    local t i; t=$(now)
    : >"$work/fsck.out"
    for ((i = 0; i < count; i++)); do
        dd if="$image" of="$work/slot.img" bs=512 skip=$((i * 3072)) count=2880 status=none
        fsck.fat -n "$work/slot.img" >>"$work/fsck.out" 2>&1 || true
    done
    since "$t"
}

ours="" theirs=""
for ((r = 0; r < runs; r++)); do
    ours=$(min "$(check_all)" "$ours")
    theirs=$(min "$(fsck_all)" "$theirs")
done
sound=$(grep -c '^[0-9][0-9]* .* ok$' "$work/check.out" || true)
[ "$sound" -eq "$count" ] || { echo "quorin check found $sound sound floppies of $count" >&2; exit 1; }
findings=$({ grep -v -e '^fsck.fat ' -e '^Volume label ' -e '^  Auto-copying volume label' -e '^$' \
    -e '^Leaving filesystem unchanged.$' -e "^$work/slot.img: " "$work/fsck.out" || true; } | wc -l)
[ "$findings" -eq 0 ] || { echo "fsck.fat made $findings findings" >&2; exit 1; }

row() { printf '%-24s %8.4f s   %-30s %8.4f s   %s\n' "$1" "$2" "$3" "$4" "$5"; }
echo "1 GiB drive image, $count floppies of 1.44M with 30 files each, best of $runs runs; $(uptime)"
row "quorin check E:" "$ours" "dd + fsck.fat -n x $count" "$theirs" \
    "quorin/fsck = $(ratio "$ours" "$theirs")  (goal <= 0.1)"
