#!/usr/bin/env bash
# scripts/install-deps run by a user who is neither root nor has sudo, on a
# machine where packages are missing: it names them and the command that
# installs them, runs no apt-get, and fails. With nothing missing it says
# nothing and succeeds. dpkg-query, id and apt-get are stand-ins.
# The three sets it installs: the tools' set holds what building and running
# them needs and no test framework, X server or fuzzing compiler; the tests'
# set adds those of the tests, CI's set the fuzzing compiler. On this machine,
# a Japanese font comes from the tools' set.
#   install_deps_test.sh SOURCE_DIR
set -euo pipefail
script=$1/scripts/install-deps
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

bin=$work/bin
mkdir "$bin"
ln -s "$(command -v grep)" "$bin/grep"
printf '#!/bin/sh\necho 1000\n' >"$bin/id"
printf '#!/bin/sh\necho "apt-get $*" >>"%s"\n' "$work/apt.log" >"$bin/apt-get"
# Reports every package as installed except those listed in $work/missing
# ("ALL" there: none is installed).
cat >"$bin/dpkg-query" <<STUB
#!/bin/bash
for p in \$(< "$work/missing"); do [ "\$p" = "\${@: -1}" ] || [ "\$p" = ALL ] && exit 1; done
echo "install ok installed"
STUB
chmod +x "$bin/id" "$bin/apt-get" "$bin/dpkg-query"

run() { status=0; env -i PATH="$bin" /bin/bash "$script" "$@" >"$work/out" 2>&1 || status=$?; }

echo "xdg-utils dosfstools" >"$work/missing"
run tests
[ "$status" -ne 0 ] || fail "exited 0 with packages missing"
grep -q "missing: xdg-utils dosfstools$" "$work/out" || fail "the missing packages are not named: $(cat "$work/out")"
grep -q "apt-get install .*xdg-utils dosfstools$" "$work/out" || fail "no install command: $(cat "$work/out")"
! grep -q "sudo" "$work/out" || fail "mentions sudo: $(cat "$work/out")"
[ ! -e "$work/apt.log" ] || fail "ran $(cat "$work/apt.log")"

: >"$work/missing"
for set in tools tests ci; do
    run "$set"
    [ "$status" -eq 0 ] || fail "$set: exited $status with nothing missing: $(cat "$work/out")"
    [ ! -s "$work/out" ] || fail "$set: said $(cat "$work/out")"
done
[ ! -e "$work/apt.log" ] || fail "ran $(cat "$work/apt.log")"

for what in "" nonsense; do
    run $what
    [ "$status" -eq 2 ] || fail "'install-deps $what' exited $status"
    grep -q "^usage: scripts/install-deps tools|tests|ci$" "$work/out" || fail "no usage: $(cat "$work/out")"
done

# Each set, as named when nothing is installed.
echo ALL >"$work/missing"
declare -A named
for set in tools tests ci; do
    run "$set"
    named[$set]=" $(sed -n 's/^install-deps: these Debian packages are missing: //p' "$work/out") "
    [ "${named[$set]}" != "  " ] || fail "$set: no packages named: $(cat "$work/out")"
done
for pair in "tools tests" "tests ci"; do
    read -r small large <<<"$pair"
    for p in ${named[$small]}; do
        [[ ${named[$large]} == *" $p "* ]] || fail "$p of the $small set is not in the $large set"
    done
done
has() { [[ ${named[$1]} == *" $2 "* ]]; }
for p in cmake g++ libwxgtk3.2-dev xdg-utils; do has tools "$p" || fail "the tools' set lacks $p: ${named[tools]}"; done
for p in libgtest-dev xvfb xdotool imagemagick mtools dosfstools desktop-file-utils clang libclang-rt-14-dev; do
    ! has tools "$p" || fail "the tools' set holds $p, which only the tests or CI use"
done
for p in libgtest-dev xvfb xdotool imagemagick mtools dosfstools desktop-file-utils; do
    has tests "$p" || fail "the tests' set lacks $p: ${named[tests]}"
done
for p in clang libclang-rt-14-dev; do
    ! has tests "$p" || fail "the tests' set holds $p, which only CI's fuzz build uses"
    has ci "$p" || fail "CI's set lacks $p: ${named[ci]}"
done

# The Japanese font this machine has is one the tools' set installs.
fonts=$(fc-list :lang=ja file | sed 's/: *$//')
[ -n "$fonts" ] || fail "no font for Japanese is installed"
owners=$(while IFS= read -r f; do dpkg-query -S "$f" 2>/dev/null | cut -d: -f1; done <<<"$fonts" | sort -u)
found=""
for p in $owners; do has tools "$p" && found=$p; done
[ -n "$found" ] || fail "the Japanese fonts come from $(echo $owners), none of the tools' set: ${named[tools]}"
echo "install-deps: names what is missing and fails without root or sudo; the tools' set has no test" \
    "framework and brings the Japanese font of $found"
