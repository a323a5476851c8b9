#!/usr/bin/env bash
# Bulk copy of 500 PC files of 100 KiB onto a drive of 400 floppies of 1.44M
# (about 14 files a floppy), through the explorer's dialog with its progress
# window (under Xvfb), side by side with a shell loop of mcopy that places the
# same files: it stays on the current floppy and goes on to the next one when
# mcopy reports it full. Both start from the same freshly formatted image; the
# placements of the two must be the same. The best of several runs counts.
# Usage: bench/run_bulk_copy_bench.sh [build folder] [runs]   (default: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target bulk_copy_bench -j"$(nproc)" >/dev/null
bench="$PWD/$build/bin/bulk_copy_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
count=400
files=500
slot=1572864
mkdir -p "$work/drive" "$work/pc"
truncate -s $((count * slot + 1048576)) "$work/drive/E.img"
QUORIN_DRIVES="$work/drive" "$bench" prepare $count
cp --sparse=always "$work/drive/E.img" "$work/blank.img"
for ((i = 0; i < files; i++)); do
    head -c 102400 /dev/urandom > "$work/pc/$(printf 'F%03d.BIN' "$i")"
done
export MTOOLS_SKIP_CHECK=1

. bench/timing.sh

# The reference: mcopy file by file, on to the next floppy when one is full.
# Prints the seconds, then "name floppy" per file.
mcopy_loop() {
    local image="$1" t cur=0 f name
    local -a placed=()
    t=$(now)
    for f in "$work"/pc/*; do
        name=${f##*/}
        until mcopy -D o -i "$image@@$((cur * slot))" "$f" "::$name" 2>/dev/null; do
            mdel -i "$image@@$((cur * slot))" "::$name" 2>/dev/null || true
            cur=$((cur + 1))
            [ $cur -lt $count ] || { cur=-1; break; }
        done
        placed+=("$name $cur")
        [ $cur -ge 0 ] || cur=0
    done
    since "$t"
    echo
    printf '%s\n' "${placed[@]}"
}

ours="" theirs=""
for ((r = 0; r < runs; r++)); do
    cp --sparse=always "$work/blank.img" "$work/drive/E.img"
    QUORIN_DRIVES="$work/drive" xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" run "$work/pc" \
        2>/dev/null > "$work/ours.txt"
    ours=$(min "$(head -1 "$work/ours.txt")" "$ours")
    cp --sparse=always "$work/blank.img" "$work/ref.img"
    mcopy_loop "$work/ref.img" > "$work/theirs.txt"
    theirs=$(min "$(head -1 "$work/theirs.txt")" "$theirs")
done

# Placements: ours "name floppy status", the loop's "name floppy".
tail -n +2 "$work/ours.txt" | awk '{ print $1, $2 }' > "$work/ours.placed"
tail -n +2 "$work/theirs.txt" > "$work/theirs.placed"
if ! diff -q "$work/ours.placed" "$work/theirs.placed" >/dev/null; then
    echo "placements differ:" >&2
    diff "$work/ours.placed" "$work/theirs.placed" | head -20 >&2
    exit 1
fi
used=$(awk '{ print $2 }' "$work/ours.placed" | sort -un | wc -l)
succeeded=$(tail -n +2 "$work/ours.txt" | awk '$3 == 0' | wc -l)
[ "$succeeded" -eq "$files" ] || { echo "only $succeeded of $files files succeeded" >&2; exit 1; }

row() { printf '%-40s %8.4f s   %-30s %8.4f s   %s\n' "$1" "$2" "$3" "$4" "$5"; }
echo "$files files of 100 KiB onto $count floppies of 1.44M ($used used), best of $runs runs; placements identical"
row "Bulk copy dialog run, progress window" "$ours" "mcopy loop, next floppy when full" "$theirs" \
    "ours/mcopy = $(ratio "$ours" "$theirs")  (goal <= 0.5)"
