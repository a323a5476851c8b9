#!/usr/bin/env bash
# The shell tool among the others: its manual page renders without a warning
# and has a section for every subcommand the program offers; its bash
# completion knows them, their options and the drive letters; an install
# into a prefix puts quorin on PATH, the manual page where man finds it and
# the completion where bash-completion loads it.
#   ecosystem_test.sh QUORIN SOURCE_DIR BUILD_DIR
set -euo pipefail
quorin=$1 source=$2 build=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

page=$source/cli/quorin.1
completion=$source/cli/quorin.bash
warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -K utf8 "$page" 2>&1) || fail "groff: $warnings"
[ -z "$warnings" ] || fail "the manual page: $warnings"

# The subcommands, from the program's own help.
subcommands=$("$quorin" --help | sed -n '/^Subcommands:/,$p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$subcommands" ] || fail "quorin --help lists no subcommands"
for s in $subcommands; do
    grep -q "^\.SS \"$s\( \|\"\)" "$page" || fail "the manual page has no section for $s"
done
grep -q "Floppies are numbered from 0" "$page" || fail "the manual page does not say how floppies are numbered"
"$quorin" --help | grep -q "numbered from 0" || fail "the help does not say how floppies are numbered"

# Completion, as bash calls it: the line up to the cursor.
mkdir "$work/drives"
truncate -s 8M "$work/drives/E.img" "$work/drives/G.img"
complete_line() {
    (
        export PATH="$(dirname "$quorin"):$PATH"
        # shellcheck disable=SC1090
        source "$completion"
        COMP_LINE=$1 COMP_POINT=${#1} COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
        COMPREPLY=()
        _quorin
        printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
    )
}
expect() {
    local got
    got=$(complete_line "$1")
    [ "$got" = "$2" ] || fail "completing '$1': expected '$2', got '$got'"
}
for s in $subcommands; do
    [[ " $(complete_line "quorin ") " == *" $s "* ]] || fail "completion does not offer $s"
done
expect "quorin --drives $work/drives floppies " "E: G: "
expect "quorin --drives $work/drives format E: --type " "1.20M 1.44M 720K "
expect "quorin --drives $work/drives format E: --q" "--quick --quiet "
expect "quorin cp -" "--drives --help --quiet --wait -n -r "
# After the colon bash puts in only what follows it.
expect "quorin --drives $work/drives ls G:" " / "

# An install into a prefix.
prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
[ -L "$prefix/bin/quorin" ] || fail "no link $prefix/bin/quorin"
grep -qx "$prefix/bin/quorin" "$build/install_manifest.txt" || fail "the link is not in install_manifest.txt"
[ "$(cd / && PATH="$prefix/bin:/usr/bin:/bin" quorin --version)" = "quorin 1.0" ] || fail "the installed quorin does not run"
cmp -s "$page" "$prefix/share/man/man1/quorin.1" || fail "the manual page is not installed"
MANPATH=$prefix/share/man man -w quorin | grep -q "^$prefix/share/man/man1/quorin.1" || fail "man does not find quorin(1)"
cmp -s "$completion" "$prefix/share/bash-completion/completions/quorin" || fail "the completion is not installed"
echo "quorin: manual page and completion cover $(echo $subcommands | wc -w) subcommands; installed in $prefix"
