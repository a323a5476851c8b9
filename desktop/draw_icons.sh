#!/usr/bin/env bash
# Draws the three programs' icons for the desktop's application menu with
# ImageMagick, at 128 x 128, then scaled to 48 x 48. Run in this folder; the
# PNG files are checked in.
set -euo pipefail
cd "$(dirname "$0")"

ops=()
# Adds a blue 3.5" floppy, 64 x 64, with its top left corner at x y.
floppy() {
    local x=$1 y=$2
    ops+=(-stroke '#14264a' -strokewidth 3 -fill '#2f62c0'
        -draw "path 'M $((x + 3)),$((y + 3)) L $((x + 52)),$((y + 3)) L $((x + 61)),$((y + 12)) L $((x + 61)),$((y + 61)) L $((x + 3)),$((y + 61)) Z'"
        -stroke '#555b66' -strokewidth 2 -fill '#cfd4dc' -draw "rectangle $((x + 16)),$((y + 3)) $((x + 46)),$((y + 24))"
        -stroke none -fill '#2f62c0' -draw "rectangle $((x + 35)),$((y + 7)) $((x + 41)),$((y + 20))"
        -stroke '#555b66' -strokewidth 2 -fill '#ffffff' -draw "rectangle $((x + 12)),$((y + 33)) $((x + 52)),$((y + 61))"
        -stroke none -fill '#8aa6d8' -draw "rectangle $((x + 18)),$((y + 41)) $((x + 46)),$((y + 43))"
        -draw "rectangle $((x + 18)),$((y + 49)) $((x + 46)),$((y + 51))")
}
# Draws what ops holds into name-128.png and name-48.png, and starts afresh.
draw() {
    convert -size 128x128 xc:none "${ops[@]}" -strip "PNG32:$1-128.png"
    convert "$1-128.png" -resize 48x48 -strip "PNG32:$1-48.png"
    ops=()
}

# Formatting tool: a flash drive, its connector to the right, that holds a
# row of floppies.
ops+=(-stroke '#3c4048' -strokewidth 3 -fill '#cfd4dc' -draw 'roundrectangle 84,30 122,66 3,3'
    -stroke none -fill '#3c4048' -draw 'rectangle 94,40 101,46' -draw 'rectangle 106,40 113,46'
    -stroke '#1d2a1d' -strokewidth 3 -fill '#3f8f4f' -draw 'roundrectangle 6,18 88,78 10,10')
floppy 2 62
floppy 32 56
floppy 62 50
draw quorin-gui

# Explorer: a manila folder with a floppy in front of it.
ops+=(-stroke '#7a4f00' -strokewidth 3 -fill '#e0a526'
    -draw "path 'M 6,16 L 44,16 L 54,28 L 122,28 L 122,104 L 6,104 Z'"
    -fill '#f6c84c' -draw "path 'M 6,40 L 122,40 L 122,104 L 6,104 Z'")
floppy 58 60
draw quorin-explorer

# Imaging tool: a floppy, an arrow, and the image file made from it.
ops+=(-stroke '#5f6670' -strokewidth 3 -fill '#ffffff'
    -draw "path 'M 74,6 L 104,6 L 122,24 L 122,84 L 74,84 Z'"
    -fill '#d9dee5' -draw "path 'M 104,6 L 104,24 L 122,24 Z'"
    -stroke none -fill '#8a96a6' -draw 'rectangle 82,36 114,39' -draw 'rectangle 82,48 114,51'
    -draw 'rectangle 82,60 106,63'
    -fill '#c0392b' -draw "path 'M 36,30 L 52,30 L 52,18 L 70,38 L 52,58 L 52,46 L 36,46 Z'")
floppy 2 62
draw quorin-imager
