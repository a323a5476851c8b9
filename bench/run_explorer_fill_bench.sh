#!/usr/bin/env bash
# The explorer's lists against mtools. A drive image of 1024 floppies of
# 720K, five files in each:
#   picking the drive, until the last row of "/" shows   vs  minfo on every floppy (1024 calls)
#   Enter on "/" in the path box, until the same           vs  the same
# and a drive image of two 2.88M floppies, each with a folder of files with
# long names that mtools wrote (every other file holds a few hundred bytes):
#   Enter on /0/many (4000 files), until its last row shows its size   vs  one mdir of it
#   Enter on /1/many (1000 files), the same                             vs  one mdir of it
# Also the longest time the GUI thread was kept from handling events. Picking
# the drive waits for the fill by design (the tree is filled right after the
# list, and waits for the list's rows to be complete); Enter does not.
# The best of several runs counts; the page cache is warm for both sides.
# Usage: bench/run_explorer_fill_bench.sh [build folder] [runs]   (default: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target explorer_fill_bench -j"$(nproc)" >/dev/null
bench="$PWD/$build/bin/explorer_fill_bench"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
image="$work/E.img"
count=1024
slot=1048576
truncate -s $(((count + 1) * slot)) "$image"
QUORIN_DRIVES="$work" "$bench" prepare $count >/dev/null
export MTOOLS_SKIP_CHECK=1

. bench/timing.sh
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a > b) ? a : b }'; }

minfo_all() {
    local t i; t=$(now)
    for ((i = 0; i < count; i++)); do minfo -i "$image@@$((i * slot))" :: >/dev/null; done
    since "$t"
}

choose="" choose_block="" enter="" enter_block="" minfo=""
for ((r = 0; r < runs; r++)); do
    out=$(QUORIN_DRIVES="$work" xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" run 2>/dev/null)
    read -r _ c cb < <(grep '^choose ' <<<"$out")
    read -r _ e eb < <(grep '^enter ' <<<"$out")
    choose=$(min "$c" "$choose"); choose_block=$(max "$cb" "$choose_block")
    enter=$(min "$e" "$enter"); enter_block=$(max "$eb" "$enter_block")
    minfo=$(min "$(minfo_all)" "$minfo")
done

# The folders: 4000 and 1000 files with names of 30 letters (four folder
# entries each), copied in by mtools. The names differ in their first
# letters, so that each short name needs no search for a free numeric tail.
folders="$work/folders"
mkdir "$folders"
truncate -s 8M "$folders/E.img"
mapfile -t offsets < <(QUORIN_DRIVES="$folders" "$bench" layout 2 2949120)
many() {  # floppy, number of files
    local src="$work/src$1" i
    mkdir "$src"
    for ((i = 1; i <= $2; i++)); do
        if ((i % 2)); then printf '%*s' $((100 + i % 800)) '' >"$src/$(printf '%04d letter to the archive.txt' "$i")"
        else : >"$src/$(printf '%04d letter to the archive.txt' "$i")"; fi
    done
    mmd -i "$folders/E.img@@${offsets[$1]}" ::many
    mcopy -i "$folders/E.img@@${offsets[$1]}" "$src"/* ::many/
}
many 0 4000
many 1 1000
mdir_of() {  # floppy
    local t; t=$(now)
    mdir -i "$folders/E.img@@${offsets[$1]}" ::many >/dev/null
    since "$t"
}
big="" big_block="" small="" small_block="" mdir_big="" mdir_small=""
for ((r = 0; r < runs; r++)); do
    out=$(QUORIN_DRIVES="$folders" xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" folders /0/many /1/many 2>/dev/null)
    read -r _ _ b bb < <(grep '^folder /0/many ' <<<"$out")
    read -r _ _ s sb < <(grep '^folder /1/many ' <<<"$out")
    big=$(min "$b" "$big"); big_block=$(max "$bb" "$big_block")
    small=$(min "$s" "$small"); small_block=$(max "$sb" "$small_block")
    mdir_big=$(min "$(mdir_of 0)" "$mdir_big")
    mdir_small=$(min "$(mdir_of 1)" "$mdir_small")
done

row() { printf '%-40s %8.4f s   %-18s %8.4f s   %s\n' "$1" "$2" "$3" "$4" "$5"; }
echo "drive image of $count floppies of 720K with 5 files each, best of $runs runs (longest GUI block: worst run)"
row "pick drive E, last row of / shown" "$choose" "minfo x $count" "$minfo" \
    "ours/mtools = $(ratio "$choose" "$minfo")  (goal <= 0.03); GUI thread blocked at most $choose_block s"
row "Enter on /, last row of / shown" "$enter" "minfo x $count" "$minfo" \
    "ours/mtools = $(ratio "$enter" "$minfo")  (goal <= 0.03); GUI thread blocked at most $enter_block s"
echo
echo "folders of files with long names on a 2.88M floppy, best of $runs runs (longest GUI block: worst run)"
row "Enter on /0/many (4000 files)" "$big" "mdir ::many" "$mdir_big" \
    "ours/mtools = $(ratio "$big" "$mdir_big")  (goal <= 3); GUI thread blocked at most $big_block s"
row "Enter on /1/many (1000 files)" "$small" "mdir ::many" "$mdir_small" \
    "ours/mtools = $(ratio "$small" "$mdir_small")  (goal <= 3); GUI thread blocked at most $small_block s"
echo "4000 files cost $(ratio "$big" "$small") x what 1000 cost (goal <= 5)"
