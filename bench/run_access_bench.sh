#!/usr/bin/env bash
# Search and copy through the FAT access library on a 1 GiB drive image (682
# floppies of 1.44M, 30 files in three folders on each), side by side with
# mtools on the same file:
#   Search of "/" for "file", recursive   vs  mdir -/ -b on every floppy (682 calls)
#   CopyFileInternal of 1 MiB, /1 -> /2   vs  mcopy out of floppy 1 and into floppy 2
# The best of several runs counts; the page cache is warm for both sides.
# Usage: bench/run_access_bench.sh [build folder] [runs]   (default: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target access_bench -j"$(nproc)" >/dev/null
bench="$PWD/$build/bin/access_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
image="$work/E.img"
count=682
slot=1572864
truncate -s 1G "$image"
QUORIN_DRIVES="$work" "$bench" prepare $count
export MTOOLS_SKIP_CHECK=1

. bench/timing.sh

mdir_all() {
    local t i; t=$(now)
    for ((i = 0; i < count; i++)); do mdir -/ -b -i "$image@@$((i * slot))" ::/ >/dev/null; done
    since "$t"
}
mcopy_pair() {
    local t; t=$(now)
    mcopy -n -i "$image@@$((1 * slot))" ::/big.bin "$work/big.bin"
    mcopy -o -i "$image@@$((2 * slot))" "$work/big.bin" ::/big.bin
    rm -f "$work/big.bin"
    since "$t"
}

search="" matches="" mdir="" copy="" mcopy=""
for ((r = 0; r < runs; r++)); do
    read -r s matches < <(QUORIN_DRIVES="$work" "$bench" search)
    search=$(min "$s" "$search")
    mdir=$(min "$(mdir_all)" "$mdir")
    copy=$(min "$(QUORIN_DRIVES="$work" "$bench" copy)" "$copy")
    mcopy=$(min "$(mcopy_pair)" "$mcopy")
done
expected=$((count * 30))
[ "$matches" -eq "$expected" ] || { echo "search found $matches, expected $expected" >&2; exit 1; }

row() { printf '%-34s %8.4f s   %-26s %8.4f s   %s\n' "$1" "$2" "$3" "$4" "$5"; }
echo "1 GiB drive image, $count floppies of 1.44M with 30 files each, best of $runs runs"
row "Search '/' recursive ($matches hits)" "$search" "mdir -/ -b x $count" "$mdir" \
    "ours/mtools = $(ratio "$search" "$mdir")  (goal <= 0.05)"
row "CopyFileInternal 1 MiB" "$copy" "mcopy out and in" "$mcopy" \
    "ours/mtools = $(ratio "$copy" "$mcopy")  (goal <= 0.5)"
