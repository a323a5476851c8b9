#!/usr/bin/env bash
# An install into a temporary prefix runs from there: cmake --install of the
# build folder, then every program is checked as a user's desktop would start
# it, from its link in bin/ in another working directory, with the build
# folder of no use to it. CMake's list of the installed files names every
# file and link installed, and the README's uninstall line, run on that list,
# leaves nothing but empty folders behind.
#   install_test.sh BUILD_DIR SOURCE_DIR PROGRAM...   (under an X server)
set -euo pipefail
build=$1 source=$2
shift 2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/usr
app=$prefix/lib/quorin
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
# The list of this install, before the installs below write theirs.
listed=$(sort "$build/install_manifest.txt")
installed=$(find "$prefix" ! -type d | sort)
[ "$listed" = "$installed" ] ||
    fail "install_manifest.txt is not what was installed: $(diff <(echo "$listed") <(echo "$installed") || true)"
mkdir -p "$work/tree/build"
echo "$listed" >"$work/tree/build/install_manifest.txt"

names=()
for program in "$@"; do names+=("quorin-${program#Quorin_}"); done

# Into the prefix the build was configured for (here below DESTDIR), the
# desktop entries are the build's own, copied.
configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR=$work/stage cmake --install "$build" >"$work/stage.log" || { cat "$work/stage.log"; fail "DESTDIR install"; }
for name in "${names[@]}"; do
    cmp -s "$build/desktop/$name.desktop" "$work/stage$configured/share/applications/$name.desktop" ||
        fail "the staged $name.desktop is not the build's"
    grep -qx "Exec=\"$configured/bin/Quorin_${name#quorin-}\"" "$build/desktop/$name.desktop" ||
        fail "$build/desktop/$name.desktop: $(grep ^Exec= "$build/desktop/$name.desktop")"
done

# A user who may not write the build folder installs into a prefix of their
# own: the install writes nothing there but CMake's own list of the files it
# installed (install_manifest.txt), which it then fails to write. Needs root to
# act as that user, and a build and source folder that user can read.
if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the install by a user who may not write the build folder is not tried"
elif ! runuser -u nobody -- test -r "$build/cmake_install.cmake" -a -r "$source/desktop/CMakeLists.txt"; then
    echo "nobody cannot read $build or $source: the install by another user is not tried"
else
    chmod 755 "$work"
    mkdir "$work/other"
    chown nobody "$work/other"
    status=0
    (cd / && runuser -u nobody -- cmake --install "$build" --prefix "$work/other/usr") \
        >"$work/other.log" 2>&1 || status=$?
    errors=$(grep -c "CMake Error" "$work/other.log" || true)
    if [ "$status" -ne 0 ] && ! { [ "$errors" -eq 1 ] && grep -q "install_manifest.txt" "$work/other.log"; }; then
        cat "$work/other.log"
        fail "the install by nobody failed"
    fi
    for name in "${names[@]}"; do
        entry=$work/other/usr/share/applications/$name.desktop
        grep -qx "Exec=\"$work/other/usr/bin/Quorin_${name#quorin-}\"" "$entry" 2>/dev/null ||
            { cat "$work/other.log"; fail "nobody's $entry: $(grep ^Exec= "$entry" 2>&1)"; }
    done
    echo "an install by nobody puts every desktop entry in its own prefix"
fi

our_libs=(libplatform.so libdiskio.so libzonemap.so)
[ -e "$build/bin/libfatfs.so" ] && our_libs+=(libfatfs.so)
for lib in "${our_libs[@]}"; do [ -f "$app/$lib" ] || fail "$lib is not in $app"; done

# Every installed file that the loader reads finds our libraries next to
# itself through RUNPATH $ORIGIN, and nothing points into the build folder.
for file in "$app"/*; do
    [ -f "$file" ] && [ -x "$file" ] || [[ $file == *.so ]] || continue
    runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\].*/\1/p')
    [ "$runpath" = '$ORIGIN' ] || fail "$file has RUNPATH '$runpath'"
    out=$(ldd "$file")
    ! grep -q "not found" <<<"$out" || fail "$file: $(grep "not found" <<<"$out")"
    for lib in "${our_libs[@]}"; do
        line=$(grep "^[[:space:]]*$lib " <<<"$out" || true)
        [ -z "$line" ] || [[ $line == *"=> $app/$lib "* ]] || fail "$file loads $line"
    done
done

# The helper sits beside the programs, not on PATH, and runs: with a drive
# folder that holds no drive it has nothing to show and exits 1, where a
# loader failure would be 127.
[ -x "$app/explorer" ] || fail "the explorer helper is not in $app"
[ ! -e "$prefix/bin/explorer" ] || fail "the explorer helper is in bin/"
mkdir "$work/drives"
status=0
(cd / && QUORIN_DRIVES=$work/drives "$app/explorer" E:) || status=$?
[ "$status" -eq 1 ] || fail "the installed explorer helper exited with $status"

# The explorer's list icons are next to it, where it looks when the working
# directory has none.
if [[ " $* " == *" Quorin_explorer "* ]] && [ -d "$source/explorer/ico" ]; then
    for icon in "$source"/explorer/ico/*.png; do
        cmp -s "$icon" "$app/ico/$(basename "$icon")" || fail "$(basename "$icon") is not in $app/ico"
    done
fi

for program in "$@"; do
    name=quorin-${program#Quorin_}
    link=$prefix/bin/$program
    [ -L "$link" ] && [ "$(readlink -f "$link")" = "$(readlink -f "$app/$program")" ] ||
        fail "$link does not lead to $app/$program"

    # Its desktop entry starts the installed copy and names an installed icon.
    entry=$prefix/share/applications/$name.desktop
    [ -f "$entry" ] || fail "no $entry"
    grep -qx "Exec=\"$link\"" "$entry" || fail "$entry: $(grep ^Exec= "$entry")"
    grep -qx "Icon=$name" "$entry" || fail "$entry: $(grep ^Icon= "$entry")"
    grep -qx "Type=Application" "$entry" || fail "$entry has no Type=Application"
    said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $entry failed: $said"
    [ -z "$said" ] || fail "desktop-file-validate $entry: $said"
    for size in 48 128; do
        icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$name.png
        [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size}x${size} $icon"
    done

    # Started through its link from another folder, it opens its window with
    # our libraries loaded from the prefix.
    (cd / && QUORIN_DRIVES=$work/drives exec "$link" >"$work/$program.log" 2>&1) &
    pid=$!
    pids+=("$pid")
    shown=""
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || { cat "$work/$program.log"; fail "$program ended before showing a window"; }
        shown=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true)
        [ -n "$shown" ] && break
        sleep 0.1
    done
    [ -n "$shown" ] || fail "$program showed no window"
    maps=$(cat "/proc/$pid/maps")
    for lib in libplatform.so libzonemap.so; do
        grep -q " $app/$lib\$" <<<"$maps" || fail "$program did not load $app/$lib"
    done
    ! grep -qF "$(readlink -f "$build")/" <<<"$maps" || fail "$program loaded files of the build folder"
    ! grep -q "Could not load the icon" "$work/$program.log" || fail "$program: $(cat "$work/$program.log")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$program: runs from $prefix"
done

# The README's uninstall line, from the top of a tree whose build folder holds
# the list of the install into the prefix.
uninstall=$(grep -E "^xargs .*build/install_manifest\.txt" "$source/README.md" | head -1 | sed 's/[[:space:]]*#.*//')
[ -n "$uninstall" ] || fail "the README gives no uninstall line"
(cd "$work/tree" && bash -c "$uninstall") || fail "'$uninstall' failed"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "'$uninstall' left $left"
echo "'$uninstall' leaves only empty folders in $prefix"
