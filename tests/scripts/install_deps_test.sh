#!/usr/bin/env bash
# scripts/install-deps run by a user who is neither root nor has sudo, on a
# machine where packages are missing: it names them and the command that
# installs them, runs no apt-get, and fails. With nothing missing it says
# nothing and succeeds. dpkg-query, id and apt-get are stand-ins.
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
# Reports every package as installed except those listed in $work/missing.
cat >"$bin/dpkg-query" <<STUB
#!/bin/bash
for p in \$(< "$work/missing"); do [ "\$p" = "\${@: -1}" ] && exit 1; done
echo "install ok installed"
STUB
chmod +x "$bin/id" "$bin/apt-get" "$bin/dpkg-query"

run() { status=0; env -i PATH="$bin" /bin/bash "$script" >"$work/out" 2>&1 || status=$?; }

echo "xdg-utils dosfstools" >"$work/missing"
run
[ "$status" -ne 0 ] || fail "exited 0 with packages missing"
grep -q "missing: dosfstools xdg-utils$" "$work/out" || fail "the missing packages are not named: $(cat "$work/out")"
grep -q "apt-get install .*dosfstools xdg-utils$" "$work/out" || fail "no install command: $(cat "$work/out")"
! grep -q "sudo" "$work/out" || fail "mentions sudo: $(cat "$work/out")"
[ ! -e "$work/apt.log" ] || fail "ran $(cat "$work/apt.log")"

: >"$work/missing"
run
[ "$status" -eq 0 ] || fail "exited $status with nothing missing: $(cat "$work/out")"
[ ! -s "$work/out" ] || fail "said $(cat "$work/out")"
[ ! -e "$work/apt.log" ] || fail "ran $(cat "$work/apt.log")"
echo "install-deps: names what is missing and fails without root or sudo"
