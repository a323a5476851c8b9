#!/usr/bin/env bash
# Makes the fuzz target's seed corpus from real floppies written by mtools:
# each seed holds the non-zero sectors of one image as records of a 16-bit
# little-endian sector number and the sector's 512 bytes. Run by hand; the
# seeds are checked in.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/corpus"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null LC_ALL=C.UTF-8
# mkfs.fat is in /usr/sbin, outside an ordinary user's PATH on Debian.
export PATH="$PATH:/usr/sbin:/sbin"
cd "$work"

# Writes the records of image $1 (starting at sector $2, $3 sectors) to seed $4.
to_seed() {
    local image=$1 first=$2 count=$3 seed=$4 s
    : > "$seed"
    for ((s = 0; s < count; s++)); do
        dd if="$image" bs=512 skip=$((first + s)) count=1 2>/dev/null > sector
        if [ -n "$(tr -d '\0' < sector | head -c1)" ]; then
            printf "\\x$(printf %02x $((s & 255)))\\x$(printf %02x $((s >> 8)))" >> "$seed"
            cat sector >> "$seed"
        fi
    done
}

printf 'short file\n' > short.txt
head -c 3000 /dev/urandom > blob.bin
printf 'x%.0s' {1..700} > medium.txt

# A 160 KB floppy with long, Japanese and nested names and a deleted entry.
mkfs.fat -C -F 12 -s 1 -r 64 -f 2 -M 0xFE -n SEED160 -i 11112222 f160.img 160 >/dev/null
mcopy -i f160.img short.txt ::/README.TXT
mcopy -i f160.img medium.txt "::/A long file name.text"
mmd -i f160.img ::/docs ::/docs/日本語
mcopy -i f160.img blob.bin "::/docs/日本語/ファイル.bin"
mcopy -i f160.img short.txt ::/gone.txt
mdel -i f160.img ::/gone.txt
to_seed f160.img 0 320 "$out/fat12-160k-names"

# A 1.44 MB floppy in the layout the formatting library writes.
mkfs.fat -C -F 12 -s 1 -r 224 -f 2 -M 0xF0 -n FLOPPY01 -i 33334444 f144.img 1440 >/dev/null
mmd -i f144.img ::/a ::/a/b ::/a/b/c
mcopy -i f144.img blob.bin ::/a/b/c/deep.bin
mcopy -i f144.img short.txt "::/这个.txt"
to_seed f144.img 0 2880 "$out/fat12-144m-nested"

# A 4 MB FAT16 volume.
mkfs.fat -C -F 16 -s 1 -r 512 -n SEED16 -i 55556666 f16.img 4096 >/dev/null
mcopy -i f16.img blob.bin "::/Sixteen bit FAT.bin"
mmd -i f16.img ::/dir
mcopy -i f16.img medium.txt ::/dir/m.txt
to_seed f16.img 0 8192 "$out/fat16-4m"

# A boot record whose first partition (sector 63) holds a FAT12 volume.
truncate -s $((2880 * 512)) mbr.img
mkfs.fat -F 12 -s 1 -r 112 -M 0xF8 -n PARTED --offset=63 mbr.img 1400 >/dev/null
printf '\xfa' | dd of=mbr.img conv=notrunc 2>/dev/null
printf '\x01' | dd of=mbr.img bs=1 seek=450 conv=notrunc 2>/dev/null
printf '\x3f' | dd of=mbr.img bs=1 seek=454 conv=notrunc 2>/dev/null
printf '\x55\xaa' | dd of=mbr.img bs=1 seek=510 conv=notrunc 2>/dev/null
mcopy -i mbr.img@@$((63 * 512)) short.txt "::/in a partition.txt"
to_seed mbr.img 0 2880 "$out/fat12-in-partition"

ls -l "$out"
