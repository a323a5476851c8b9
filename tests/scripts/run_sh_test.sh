#!/usr/bin/env bash
# ./run.sh as a user calls it, in a copy of the tree whose set-up script,
# cmake and built programs are stand-ins that write down how they were called:
# a word that names no tool, or one option too many, gets the usage and exit
# status 2 before anything is installed or built; with no display it says so
# and fails before the set-up; a run installs the tools' set only, configures
# a new build folder without the tests, and hands the words after "--" to the
# tool; --real leaves the drives to the host layer. The shell tool (cli) runs
# without a display.
#   run_sh_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

tree=$work/tree
log=$work/calls.log
mkdir -p "$tree/scripts" "$work/bin"
cp "$source_dir/run.sh" "$tree/run.sh"
printf '#!/bin/sh\necho "install-deps $*" >>"%s"\necho "installing: some packages"\n' "$log" >"$tree/scripts/install-deps"
# A built program: writes down its name, each argument and its drive folder.
cat >"$work/program" <<STUB
#!/bin/bash
{ printf '%s' "\$(basename "\$0")"; printf ' [%s]' "\$@"; echo " QUORIN_DRIVES=\${QUORIN_DRIVES-unset}"; } >>"$log"
echo "the tool's own output"
STUB
# cmake: writes down its arguments; a build makes each target such a program
# (the explorer's with the demo drive's maker beside it).
cat >"$work/bin/cmake" <<STUB
#!/bin/bash
echo "cmake \$*" >>"$log"
if [ "\$1" = --build ]; then
    echo "[100%] Built target \${@:5}"
    mkdir -p build/bin
    for t in "\${@:5}"; do cp "$work/program" "build/bin/\$t"; done
    [ ! -e build/bin/Quorin_explorer ] || cp "$work/program" build/bin/make_demo_drive
fi
STUB
chmod +x "$tree/scripts/install-deps" "$work/bin/cmake" "$work/program"


# Runs ./run.sh with the given environment assignments (VAR=value or -u VAR)
# and arguments after "::"; status, stdout and stderr kept, the log fresh.
run() {
    local env_args=()
    while [ "$1" != "::" ]; do env_args+=("$1"); shift; done
    shift
    rm -rf "$log" "$tree/build"
    status=0
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QUORIN_DRIVES PATH="$work/bin:$PATH" \
        "${env_args[@]}" "$tree/run.sh" "$@") >"$work/out" 2>"$work/err" || status=$?
    calls=$(cat "$log" 2>/dev/null || true)
}
said() { echo "status $status; stdout: $(cat "$work/out"); stderr: $(cat "$work/err"); calls: $calls"; }

# Refused before anything happens, with the usage on standard error.
for words in "nonsense" "--realy" "gui imager" "explorer nonsense -- x" "--real nonsense" "cli gui"; do
    # shellcheck disable=SC2086
    run DISPLAY=:99 :: $words
    [ "$status" -eq 2 ] || fail "'./run.sh $words': $(said)"
    grep -q "^Usage: ./run.sh" "$work/err" || fail "'./run.sh $words' gave no usage: $(said)"
    [ ! -s "$work/out" ] || fail "'./run.sh $words' wrote to standard output: $(said)"
    [ -z "$calls" ] || fail "'./run.sh $words' went on: $(said)"
done

run :: --help
[ "$status" -eq 0 ] && grep -q "^Usage: ./run.sh" "$work/out" && [ -z "$calls" ] || fail "--help: $(said)"

# No display: said, and nothing installed or built.
for tool in "" imager; do
    # shellcheck disable=SC2086
    run :: $tool
    [ "$status" -ne 0 ] || fail "no display, '$tool': exited 0"
    grep -q "DISPLAY and WAYLAND_DISPLAY are both unset" "$work/err" || fail "no display, '$tool': $(said)"
    [ -z "$calls" ] || fail "no display, '$tool': went on: $(said)"
done

# A run: the tools' packages, a build folder without the tests, the words
# after "--" handed on as they are, the demo drive folder.
run WAYLAND_DISPLAY=wayland-0 :: explorer -- --verbose "two words" gui
[ "$status" -eq 0 ] || fail "explorer: $(said)"
expected="install-deps tools
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIN_TESTS=OFF
cmake --build build -j$(nproc) --target Quorin_explorer
make_demo_drive [E] QUORIN_DRIVES=$tree/build/demo-drives
Quorin_explorer [--verbose] [two words] [gui] QUORIN_DRIVES=$tree/build/demo-drives"
[ "$calls" = "$expected" ] || fail "explorer: expected
$expected
$(said)"

# The shell tool needs no display: it is built alone and works on the demo
# drive folder, whose drive it leaves as it is for the tool to format.
run :: cli -- floppies E: --json
[ "$status" -eq 0 ] || fail "cli: $(said)"
expected="install-deps tools
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIN_TESTS=OFF
cmake --build build -j$(nproc) --target quorin
quorin [floppies] [E:] [--json] QUORIN_DRIVES=$tree/build/demo-drives"
[ "$calls" = "$expected" ] || fail "cli: expected
$expected
$(said)"
[ "$(stat -c %s "$tree/build/demo-drives/E.img")" -eq $((256 << 20)) ] || fail "cli: no 256 MiB demo drive"
# What the set-up says goes to standard error: standard output is the tool's.
[ "$(cat "$work/out")" = "the tool's own output" ] || fail "cli: the set-up wrote to standard output: $(said)"
# Once built, a call with nothing to build runs the program at once: no
# set-up, no cmake. Any change of the tree (a file added, one changed even
# under its old time, one removed) builds again first, never a stale program;
# so does a program that something else rebuilt.
again() {
    rm -f "$log"
    status=0
    (cd "$work" && env -u DISPLAY -u QUORIN_DRIVES PATH="$work/bin:$PATH" "$tree/run.sh" cli -- drives) \
        >"$work/out" 2>"$work/err" || status=$?
    calls=$(cat "$log" 2>/dev/null || true)
}
built="install-deps tools
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORIN_TESTS=OFF
cmake --build build -j$(nproc) --target quorin
quorin [drives] QUORIN_DRIVES=$tree/build/demo-drives"
ran="quorin [drives] QUORIN_DRIVES=$tree/build/demo-drives"
mkdir -p "$tree/cli"
echo "int a;" >"$tree/cli/a.cpp"
while IFS='|' read -r change expected; do
    eval "$change"
    again
    [ "$status" -eq 0 ] && [ "$calls" = "${!expected}" ] || fail "after '$change': expected ${!expected}; $(said)"
    if [ "$expected" = ran ]; then
        [ ! -s "$work/err" ] || fail "after '$change': said on standard error: $(said)"
    fi
done <<'CHANGES'
:|built
:|ran
:|ran
echo "int b;" >"$tree/cli/b.cpp"|built
:|ran
t=$(stat -c %y "$tree/cli/a.cpp"); echo "int aa;" >"$tree/cli/a.cpp"; touch -d "$t" "$tree/cli/a.cpp"|built
rm "$tree/cli/b.cpp"|built
touch -d "2001-01-01" "$tree/cli/a.cpp"|built
:|ran
touch "$tree/build/bin/quorin"|built
rm "$tree/build/bin/quorin"|built
:|ran
CHANGES

run QUORIN_DRIVES=/somewhere :: --real cli -- drives
[[ $status -eq 0 && $calls == *"quorin [drives] QUORIN_DRIVES=unset" ]] || fail "--real cli: $(said)"

# --real: the tool works on the machine's own drives.
run DISPLAY=:99 QUORIN_DRIVES=/somewhere :: imager --real
# Standard error holds the set-up's lines only.
[ "$status" -eq 0 ] && [ -z "$(grep -v -e '^installing: ' -e '^\[100%\] Built target ' "$work/err")" ] ||
    fail "--real imager: $(said)"
[[ $calls == *"Quorin_imager [] QUORIN_DRIVES=unset" ]] || fail "--real imager: $(said)"

# A build folder that ./test.sh configured keeps its tests.
rm -rf "$tree/build"
mkdir -p "$tree/build"
echo "QUORIN_TESTS:BOOL=ON" >"$tree/build/CMakeCache.txt"
rm -f "$log"
status=0
(cd "$work" && env PATH="$work/bin:$PATH" DISPLAY=:99 "$tree/run.sh") \
    >"$work/out" 2>"$work/err" || status=$?
calls=$(cat "$log")
[ "$status" -eq 0 ] && grep -qx "cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo" <<<"$calls" ||
    fail "a configured build folder: $(said)"
echo "run.sh: refuses what names no tool, needs a display for the windowed tools only, installs the tools' set, hands on the words after --"
