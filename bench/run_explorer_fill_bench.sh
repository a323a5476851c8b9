#!/usr/bin/env bash
# The explorer's floppy list against mtools on a drive image of 1024 floppies
# of 720K, five files in each:
#   picking the drive, until the last row of "/" shows   vs  minfo on every floppy (1024 calls)
#   Enter on "/" in the path box, until the same           vs  the same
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

now() { date +%s.%N; }
since() { awk -v a="$(now)" -v b="$1" 'BEGIN { printf "%.4f", a - b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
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

row() { printf '%-40s %8.4f s   %-18s %8.4f s   %s\n' "$1" "$2" "$3" "$4" "$5"; }
echo "drive image of $count floppies of 720K with 5 files each, best of $runs runs (longest GUI block: worst run)"
row "pick drive E, last row of / shown" "$choose" "minfo x $count" "$minfo" \
    "ours/mtools = $(ratio "$choose" "$minfo")  (goal <= 0.03); GUI thread blocked at most $choose_block s"
row "Enter on /, last row of / shown" "$enter" "minfo x $count" "$minfo" \
    "ours/mtools = $(ratio "$enter" "$minfo")  (goal <= 0.03); GUI thread blocked at most $enter_block s"
