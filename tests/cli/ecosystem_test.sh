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

# Completion, as bash calls it: COMP_LINE and COMP_POINT for the line up to
# the cursor, COMP_WORDS and COMP_CWORD split as bash splits them (at blanks
# and around each colon, the quoting kept), COMPREPLY what it offers; the
# options it sets through compopt are written down beside.
mkdir "$work/drives" "$work/pc" "$work/pc/pc folder"
truncate -s 8M "$work/drives/E.img" "$work/drives/G.img"
q() { "$quorin" --drives "$work/drives" "$@"; }
q format E: --type 720K --count 3 --yes >/dev/null
: >"$work/pc/my file.txt"
: >"$work/pc/README.TXT"
q mkdir E:/0/games "E:/0/old games"
q cp "$work/pc/my file.txt" "$work/pc/README.TXT" E:/0
q cp "$work/pc/README.TXT" E:/0/games
complete_line() {
    (
        cd "$work/pc"
        export PATH="$(dirname "$quorin"):$PATH"
        # shellcheck disable=SC1090
        source "$completion"
        compopt() { printf '%s\n' "$*" >>"$work/compopt"; }
        : >"$work/compopt"
        COMP_LINE=$1 COMP_POINT=${#1} COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
        COMP_WORDS=()
        local rest=$1 word
        while [[ $rest =~ ^[[:blank:]]*((\"[^\"]*\"?|\'[^\']*\'?|\\.|[^[:blank:]\\\"\'])+) ]]; do
            word=${BASH_REMATCH[1]} rest=${rest:${#BASH_REMATCH[0]}}
            while [[ $word == *:* ]]; do
                [[ -n ${word%%:*} ]] && COMP_WORDS+=("${word%%:*}")
                COMP_WORDS+=(":") word=${word#*:}
            done
            [[ -n $word ]] && COMP_WORDS+=("$word")
        done
        [[ $1 == *[[:blank:]] ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMPREPLY=()
        _quorin
        ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
        printf '|'
        LC_ALL=C sort -u "$work/compopt" | tr '\n' ' '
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
d="quorin --drives $work/drives"
# Each case: the line, then what is offered (sorted, after the colon only,
# as bash puts in only what follows it) and the options set after the "|".
while IFS=$'\t' read -r line offered; do
    [ -n "$line" ] || continue
    expect "${line//DRIVES/$d}" "$offered"
done <<'CASES'
DRIVES floppies 	E: G: |
DRIVES format E: --type 	1.20M 1.44M 720K |
DRIVES format E: --q	--quick --quiet |
quorin cp -	--drives --help --quiet --verbose --wait -n -r -v |
DRIVES ls G:	 / |
DRIVES ls E:/	/0/ /1/ /2/ |-o filenames 
DRIVES ls E:/1	/1/ |-o filenames -o nospace 
DRIVES ls E:/0/	/0/README.TXT /0/games/ /0/my file.txt /0/old games/ |-o filenames 
DRIVES ls E:/0/g	/0/games/ |-o filenames -o nospace 
DRIVES cat E:/0/old\ g	/0/old games/ |-o filenames -o nospace 
DRIVES cp 'E:/0/my	/0/my file.txt |-o filenames 
DRIVES ls E:/0/games/	/0/games/README.TXT |-o filenames 
DRIVES ls E:/0/none/	|-o filenames 
DRIVES cp my\ f	my file.txt |-o filenames 
DRIVES cp "my f	my file.txt |-o filenames 
DRIVES cp pc	pc folder |-o filenames 
DRIVES cp R	README.TXT |-o filenames 
DRIVES activate E: 	0 1 2 |
DRIVES activate E: 1	1 |
DRIVES activate 	E: G: |
CASES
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
