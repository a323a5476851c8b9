#!/usr/bin/env bash
# The FAT module against mtools on the same 1.44M floppy (floppy 0 of a
# prepared drive image), one process per step for both:
#   write   200 PC files of 4 KiB into the root   (one mcopy call with all 200)
#   read    all of them back into a PC folder      (one mcopy call)
#   list    the root                               (one mdir call)
# Every write starts from the same freshly formatted image; read and list
# work on the image the write left. Both end with the image flushed (ours
# closes the drive with fsync; mtools is followed by sync of the image).
# Ours is timed inside its process, from opening the drive to closing it,
# as the explorer calls the module; its whole process (start-up of the
# shared libraries included) is shown beside. The best of several runs counts.
# Usage: bench/run_ff_bench.sh [build folder] [runs]   (default: build, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target ff_bench -j"$(nproc)" >/dev/null
bench="$PWD/$build/bin/ff_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/drives" "$work/src" "$work/out"
image="$work/drives/E.img"
ours() { QUORIN_DRIVES="$work/drives" "$bench" "$@"; }
mt() { MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null "$@"; }

truncate -s 4M "$image"
ours prepare 2>/dev/null
cp --sparse=always "$image" "$work/formatted.img"
for ((i = 1; i <= 200; i++)); do head -c 4096 /dev/urandom > "$work/src/$(printf 'F%03d.BIN' "$i")"; done
files=("$work"/src/*)

. bench/timing.sh
fail() { cat "$work/err" >&2; echo "failed: $*" >&2; exit 1; }
timed() { local t; t=$(now); "$@" >/dev/null 2>"$work/err" || fail "$@"; sync "$image"; since "$t"; }
inside() { "$@" >/dev/null 2>"$work/err" || fail "$@"; tail -n 1 "$work/err"; }  # our own figure
fresh() { cp --sparse=always "$work/formatted.img" "$image"; sync; }
check() { # the files read back equal the files written
    for f in "${files[@]}"; do cmp -s "$f" "$work/out/$(basename "$f")" || { echo "mismatch: $f" >&2; exit 1; }; done
    rm -f "$work"/out/*
}

ow="" owp="" mw="" orr="" orp="" mr="" ol="" olp="" ml=""
for ((r = 0; r < runs; r++)); do
    fresh; owp=$(min "$(timed ours write "${files[@]}")" "$owp")
    fresh; ow=$(min "$(inside ours write "${files[@]}")" "$ow")
    orp=$(min "$(timed ours read "$work/out")" "$orp"); check
    orr=$(min "$(inside ours read "$work/out")" "$orr"); check
    olp=$(min "$(timed ours list)" "$olp")
    ol=$(min "$(inside ours list)" "$ol")
    fresh; mw=$(min "$(timed mt mcopy -i "$image" "${files[@]}" ::/)" "$mw")
    mr=$(min "$(timed mt mcopy -n -i "$image" '::/*' "$work/out/")" "$mr"); check
    ml=$(min "$(timed mt mdir -i "$image" ::/)" "$ml")
done

row() {
    printf '%-18s ours %8.4f s   mtools %8.4f s   ours/mtools = %s  (goal <= 0.5)   ours as a process %8.4f s (%s)\n' \
        "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4" "$(ratio "$4" "$3")"
}
echo "1.44M floppy, 200 files of 4 KiB in the root, best of $runs runs"
row "write 200 files" "$ow" "$mw" "$owp"
row "read them back" "$orr" "$mr" "$orp"
row "list the floppy" "$ol" "$ml" "$olp"
ours sizes
