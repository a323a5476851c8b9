#!/usr/bin/env bash
# The shell tool against mtools, each side run as a user runs it, a whole
# process per call (start-up included):
#   cp        quorin cp of 200 files of 4 KiB into floppy 3, one call
#             vs one mcopy call of the same files at floppy 3's offset
#             (each from the same freshly formatted image, each ending with
#             the image flushed to disk)
#   floppies  quorin floppies E: --json on a drive of 1024 floppies
#             vs minfo on each floppy, one call each (1024 calls)
#   ls        quorin ls E:/3 of the floppy the cp left (200 files)
#             vs one mdir of it; the time of one call, from 50 in a row
# The best of several runs counts; the page cache is warm for both sides.
# Usage: bench/run_cli_bench.sh [build folder] [runs]   (default: build, 3)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target quorin format_bench -j"$(nproc)" >/dev/null
quorin="$PWD/$build/bin/quorin"

work=$(mktemp -d "${TMPDIR:-/tmp}/quorin-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/drives" "$work/large" "$work/src"
image="$work/drives/E.img"
slot=$((3072 * 512))  # a 1.44M floppy's slot
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null
q() { QUORIN_DRIVES="$work/drives" "$quorin" "$@"; }

truncate -s 64M "$image"
q format E: --type 1.44M --quick --yes >/dev/null
cp --sparse=always "$image" "$work/formatted.img"
for ((i = 1; i <= 200; i++)); do head -c 4096 /dev/urandom >"$work/src/$(printf 'F%03d.BIN' "$i")"; done
files=("$work"/src/*)
# 1024 floppies need 1.5 GiB and the table: a sparse image.
truncate -s $((1024 * slot + (1 << 20))) "$work/large/E.img"
QUORIN_DRIVES="$work/large" "$PWD/$build/bin/format_bench" quick 1024 >/dev/null

. bench/timing.sh
fail() { cat "$work/err" >&2; echo "failed: $*" >&2; exit 1; }
fresh() { cp --sparse=always "$work/formatted.img" "$image"; sync; }
listed() { mdir -b -i "$image@@$((3 * slot))" ::/ 2>/dev/null | grep -c '^::/F[0-9]*\.BIN$' || true; }

cp_ours() {
    local t; t=$(now)
    q cp "${files[@]}" E:/3 2>"$work/err" || fail "quorin cp"
    sync "$image"
    since "$t"
}
cp_mtools() {
    local t; t=$(now)
    mcopy -i "$image@@$((3 * slot))" "${files[@]}" ::/ 2>"$work/err" || fail mcopy
    sync "$image"
    since "$t"
}
floppies_ours() {
    local t; t=$(now)
    QUORIN_DRIVES="$work/large" "$quorin" floppies E: --json >"$work/floppies.json" 2>"$work/err" || fail floppies
    since "$t"
}
floppies_mtools() {
    local t i; t=$(now)
    for ((i = 0; i < 1024; i++)); do minfo -i "$work/large/E.img@@$((i * slot))" :: >/dev/null 2>"$work/err" || fail minfo; done
    since "$t"
}
ls_ours() {
    local t i; t=$(now)
    for ((i = 0; i < 50; i++)); do q ls E:/3 >/dev/null 2>"$work/err" || fail "quorin ls"; done
    since "$t" 50
}
ls_mtools() {
    local t i; t=$(now)
    for ((i = 0; i < 50; i++)); do mdir -i "$image@@$((3 * slot))" ::/ >/dev/null 2>"$work/err" || fail mdir; done
    since "$t" 50
}

oc="" mc="" of="" mf="" ol="" ml=""
for ((r = 0; r < runs; r++)); do
    fresh; mc=$(min "$(cp_mtools)" "$mc")
    [ "$(listed)" -eq 200 ] || fail "mcopy left $(listed) files"
    fresh; oc=$(min "$(cp_ours)" "$oc")
    [ "$(listed)" -eq 200 ] || fail "quorin cp left $(listed) files"
    of=$(min "$(floppies_ours)" "$of")
    mf=$(min "$(floppies_mtools)" "$mf")
    ol=$(min "$(ls_ours)" "$ol")
    ml=$(min "$(ls_mtools)" "$ml")
done
[ "$(grep -c '"floppy"' "$work/floppies.json")" -eq 1024 ] || fail "quorin floppies listed no 1024 floppies"
[ "$(q ls E:/3 | wc -l)" -eq 200 ] || fail "quorin ls lists no 200 files"

row() {
    printf '%-34s quorin %8.4f s   mtools %8.4f s   quorin/mtools = %s  (goal <= %s)\n' "$1" "$2" "$3" \
        "$(ratio "$2" "$3")" "$4"
}
echo "quorin against mtools, best of $runs runs; $(uptime | sed 's/^ *//')"
row "cp 200 files of 4 KiB, one call" "$oc" "$mc" 0.5
row "floppies --json, 1024 floppies" "$of" "$mf" 0.02
row "ls of 200 files, one call" "$ol" "$ml" 0.5
