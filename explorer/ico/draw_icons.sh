#!/usr/bin/env bash
# Draws the explorer's six icons (folder, floppy, file; 32 x 32 and 16 x 16)
# with ImageMagick. Outlines are a mid-dark tone and the fills light, so each
# reads on a light theme and on a dark one. Run in this folder.
set -euo pipefail
cd "$(dirname "$0")"
draw() { local size=$1 out=$2; shift 2; convert -size "$size" xc:none "$@" -strip "PNG32:$out"; }

# Folder: a manila folder with its tab, the front flap a shade lighter.
draw 32x32 folder.png \
    -stroke '#7a4f00' -strokewidth 1.5 -fill '#e0a526' \
    -draw 'path "M 2.5,7.5 L 11.5,7.5 L 14.5,10.5 L 29.5,10.5 L 29.5,27.5 L 2.5,27.5 Z"' \
    -fill '#f6c84c' -draw 'path "M 2.5,13.5 L 29.5,13.5 L 29.5,27.5 L 2.5,27.5 Z"' \
    -stroke none -fill '#fde58f' -draw 'rectangle 4,15 27,16'
draw 16x16 folder_16px.png \
    -stroke '#7a4f00' -strokewidth 1 -fill '#e0a526' \
    -draw 'path "M 0.5,2.5 L 5.5,2.5 L 7.5,4.5 L 15.5,4.5 L 15.5,14.5 L 0.5,14.5 Z"' \
    -fill '#f6c84c' -draw 'path "M 0.5,6.5 L 15.5,6.5 L 15.5,14.5 L 0.5,14.5 Z"'

# Floppy: a 3.5" disk, blue body, metal shutter at the top, white label.
draw 32x32 floppy.png \
    -stroke '#14264a' -strokewidth 1.5 -fill '#2f62c0' \
    -draw 'path "M 3.5,3.5 L 25.5,3.5 L 28.5,6.5 L 28.5,28.5 L 3.5,28.5 Z"' \
    -stroke '#555b66' -strokewidth 1 -fill '#cfd4dc' -draw 'rectangle 9.5,3.5 22.5,12.5' \
    -stroke none -fill '#2f62c0' -draw 'rectangle 17,5 20,11' \
    -stroke '#555b66' -fill '#ffffff' -draw 'rectangle 7.5,16.5 24.5,28.5' \
    -stroke none -fill '#8aa6d8' -draw 'rectangle 10,20 22,20' -draw 'rectangle 10,23 22,23'
draw 16x16 floppy_16px.png \
    -stroke '#14264a' -strokewidth 1 -fill '#2f62c0' \
    -draw 'path "M 1.5,1.5 L 12.5,1.5 L 14.5,3.5 L 14.5,14.5 L 1.5,14.5 Z"' \
    -stroke none -fill '#cfd4dc' -draw 'rectangle 5,2 10,6' \
    -fill '#2f62c0' -draw 'rectangle 8,3 9,5' \
    -fill '#ffffff' -draw 'rectangle 4,9 11,14'

# File: a white sheet with a folded corner and lines of text.
draw 32x32 file.png \
    -stroke '#5f6670' -strokewidth 1.5 -fill '#ffffff' \
    -draw 'path "M 6.5,2.5 L 19.5,2.5 L 26.5,9.5 L 26.5,29.5 L 6.5,29.5 Z"' \
    -fill '#d9dee5' -draw 'path "M 19.5,2.5 L 19.5,9.5 L 26.5,9.5 Z"' \
    -stroke none -fill '#8a96a6' \
    -draw 'rectangle 10,13 22,14' -draw 'rectangle 10,17 22,18' -draw 'rectangle 10,21 22,22' \
    -draw 'rectangle 10,25 18,26'
draw 16x16 file_16px.png \
    -stroke '#4a5058' -strokewidth 1 -fill '#ffffff' \
    -draw 'path "M 2.5,0.5 L 9.5,0.5 L 13.5,4.5 L 13.5,15.5 L 2.5,15.5 Z"' \
    -fill '#d9dee5' -draw 'path "M 9.5,0.5 L 9.5,4.5 L 13.5,4.5 Z"' \
    -stroke none -fill '#8a96a6' -draw 'rectangle 5,7 11,7' -draw 'rectangle 5,9 11,9' -draw 'rectangle 5,11 11,11'
