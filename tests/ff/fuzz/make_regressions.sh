#!/usr/bin/env bash
# Makes the fuzz replay's regression inputs: 1.44 MB floppies written by
# mtools and then damaged the way floppies once were that the FAT module
# read wrongly. Same record format as the seeds (make_seeds.sh). A name
# ending in ".files-N" also tells how many files the fuzz target must read
# to their end on it. Run by hand; the inputs are checked in, and every new
# input that once went wrong is added here.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/regressions"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null LC_ALL=C
cd "$work"
PATH="$PATH:/usr/sbin:/sbin"

# 1.44 MB layout: FATs at sectors 1 and 10, root folder at 19, cluster 2 at 33.
fresh() { rm -f f.img; mkfs.fat -C -F 12 -s 1 -r 224 -f 2 -M 0xF0 -n REGRESS -i 77778888 f.img 1440 >/dev/null; }
poke() { printf "$2" | dd of=f.img bs=1 seek=$(($1)) conv=notrunc 2>/dev/null; }  # offset, bytes as \x..
peek16() { od -An -tu2 -j $(($1)) -N2 f.img | tr -d ' '; }
# The root entry with this 11-byte short name: its byte offset.
root_entry() {
    local i
    for ((i = 0; i < 224; i++)); do
        [ "$(dd if=f.img bs=1 skip=$((19 * 512 + i * 32)) count=11 2>/dev/null | tr -d '\0')" = "$1" ] && { echo $((19 * 512 + i * 32)); return; }
    done
    echo "no entry $1" >&2; exit 1
}
hex() { printf '\\x%02x' "$1"; }
# FAT entry $1 of the first FAT copy.
get_fat() {
    local v
    v=$(od -An -tu2 -j $((512 + $1 + $1 / 2)) -N2 f.img | tr -d ' ')
    if (($1 & 1)); then echo $((v >> 4)); else echo $((v & 0xFFF)); fi
}
# Sets FAT entry $1 to $2 in both FAT copies.
set_fat() {
    local clst=$1 v=$2 fat off b0 b1
    for fat in 1 10; do
        off=$((fat * 512 + clst + clst / 2))
        b0=$(od -An -tu1 -j $off -N1 f.img | tr -d ' ')
        b1=$(od -An -tu1 -j $((off + 1)) -N1 f.img | tr -d ' ')
        if ((clst & 1)); then
            b0=$(((b0 & 0x0F) | ((v & 0x0F) << 4))); b1=$(((v >> 4) & 0xFF))
        else
            b0=$((v & 0xFF)); b1=$(((b1 & 0xF0) | ((v >> 8) & 0x0F)))
        fi
        poke $off "$(hex $b0)$(hex $b1)"
    done
}
# Writes the non-zero sectors of f.img to seed $1 as records.
to_seed() {
    local seed=$1 s
    : > "$seed"
    for s in $(od -An -v -tx1 -w512 f.img | awk '/[1-9a-f]/ { print NR - 1 }'); do
        printf "\\x$(printf %02x $((s & 255)))\\x$(printf %02x $((s >> 8)))" >> "$seed"
        dd if=f.img bs=512 skip=$s count=1 2>/dev/null >> "$seed"
    done
}
rm -f "$out"/*
head -c 1024 /dev/zero | tr '\0' 't' > two.bin
printf 'ok\n' > ok.txt

# A file of two clusters whose chain loops back, with a size of 1,000,000:
# it was read "successfully", the two clusters over and over.
fresh
mcopy -i f.img two.bin ::/TWO.BIN
mcopy -i f.img ok.txt ::/OK.TXT
e=$(root_entry "TWO     BIN")
first=$(peek16 $((e + 26)))
poke $((e + 28)) '\x40\x42\x0f\x00'
set_fat "$(get_fat "$first")" "$first"
to_seed "$out/file-chain-loops.files-1"

# A file claiming 0xFFFFFFFF bytes on a chain of two clusters.
fresh
mcopy -i f.img two.bin ::/TWO.BIN
mcopy -i f.img ok.txt ::/OK.TXT
e=$(root_entry "TWO     BIN")
poke $((e + 28)) '\xff\xff\xff\xff'
to_seed "$out/file-size-4gib.files-1"

# A folder of two full clusters whose chain leads back to its first: it was
# listed over and over, up to the entry limit.
fresh
mmd -i f.img ::/LOOP
for i in $(seq 0 29); do mcopy -i f.img ok.txt "::/LOOP/F$i.TXT"; done
e=$(root_entry "LOOP       ")
first=$(peek16 $((e + 26)))
second=$(get_fat "$first")
[ "$(get_fat "$second")" -ge $((0xFF8)) ] || { echo "LOOP should take two clusters" >&2; exit 1; }
set_fat "$second" "$first"
to_seed "$out/folder-chain-loops.files-30"

# A short name whose last name byte is a lead byte and whose extension
# starts with a backslash: it was listed as a name ending in "\..".
fresh
mcopy -i f.img ok.txt ::/OK.TXT
mcopy -i f.img ok.txt ::/VICTIM.TXT
e=$(root_entry "VICTIM  TXT")
poke $e 'ABCDEFG\x81\x5c..'
to_seed "$out/short-name-across-the-dot.files-1"

# A folder whose subfolder entry names the folder itself.
fresh
mmd -i f.img ::/A ::/A/B
mcopy -i f.img ok.txt ::/A/OK.TXT
e=$(root_entry "A          ")
a=$(peek16 $((e + 26)))
dir=$(((33 + a - 2) * 512))
for ((i = 2; i < 16; i++)); do
    if [ "$(dd if=f.img bs=1 skip=$((dir + i * 32)) count=11 2>/dev/null | tr -d '\0')" = "B          " ]; then
        poke $((dir + i * 32 + 26)) "$(hex $((a & 255)))$(hex $((a >> 8)))"
    fi
done
to_seed "$out/folder-contains-itself.files-6"  # the target's walk goes 6 deep

ls -l "$out"
