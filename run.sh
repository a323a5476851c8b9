#!/usr/bin/env bash
# Installs what is missing, builds one of the tools and starts it.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
    cat <<'USAGE'
Usage: ./run.sh [--real] [gui|imager|explorer|cli] [-- ARGUMENT...]
       ./run.sh --help

Installs the Debian packages that building and running the tools need, where
missing, builds what the named tool needs and starts it:
  gui       the formatting tool, Quorin_gui (the default)
  imager    the imaging tool, Quorin_imager
  explorer  the explorer, Quorin_explorer
  cli       the shell tool, quorin (./run.sh cli -- floppies E:)
Any other word before "--" is refused. Everything after "--" is handed to
the tool unchanged (./run.sh explorer -- ARGUMENT...).

By default the tool works on a demo drive folder, build/demo-drives, which
starts with one empty 256 MiB drive image E.img (the imaging tool also gets
an empty 1.44M floppy in drive A:, A.img; for the explorer, E.img is laid out
and filled with sample files while it has no table).
  --real    use this machine's removable USB drives instead
  --help    print this and exit
The windowed tools need a graphical desktop: DISPLAY or WAYLAND_DISPLAY must
be set. The shell tool needs none.
USAGE
}

refuse() {
    echo "run.sh: $1" >&2
    usage >&2
    exit 2
}

real=0
tool=""
args=()
while [ $# -gt 0 ]; do
    case "$1" in
    -h | --help)
        usage
        exit 0
        ;;
    --real) real=1 ;;
    --)
        shift
        args=("$@")
        break
        ;;
    gui | imager | explorer | cli)
        [ -z "$tool" ] || refuse "two tools named: $tool and $1"
        tool=$1
        ;;
    -*) refuse "unknown option: $1" ;;
    *) refuse "unknown tool: $1" ;;
    esac
    shift
done
tool=${tool:-gui}

if [ "$tool" != cli ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display: DISPLAY and WAYLAND_DISPLAY are both unset, and the tools are windowed programs." >&2
    echo "run.sh: start it from a graphical desktop, with a forwarded X display (ssh -X), or under xvfb-run -a." >&2
    exit 1
fi

# What each tool needs built: the program, and what it starts.
case "$tool" in
gui) targets=(Quorin_gui explorer) ;;
imager) targets=(Quorin_imager) ;;
explorer) targets=(Quorin_explorer) ;;
cli) targets=(quorin) ;;
esac

program=$PWD/build/bin/Quorin_$tool
[ "$tool" != cli ] || program=$PWD/build/bin/quorin

# The state of all a build of the tool reads: every file of the tree outside
# the build folder (path, size, time last written: a file added, removed,
# changed or put back with an old time all change it), the build folder's
# settings and the targets. A build that saw this state and left the
# program as it now is leaves nothing to build: the set-up and cmake, which
# take seconds even then, are left out.
tree_state() {
    {
        find . \( -path ./build -o -path ./.git \) -prune -o -printf '%p %s %T@\n'
        md5sum build/CMakeCache.txt 2>/dev/null || true
        echo "${targets[*]}"
    } | LC_ALL=C sort | md5sum
}
program_state() { find "$program" -maxdepth 0 -printf '%s %T@\n' 2>/dev/null || true; }
built=build/.run-$tool.state
state=$(tree_state)
if [ ! -x "$program" ] || [ "$(cat "$built" 2>/dev/null || true)" != "$state
$(program_state)" ]; then
    rm -f "$built"
    # What the set-up says goes to standard error: the tool's standard output
    # stays its own (./run.sh cli -- ls --json E:/0 | jq .).
    scripts/install-deps tools >&2
    # A new build folder is made without the tests, which need more than the
    # tools do; one that ./test.sh has configured keeps them.
    configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    [ -f build/CMakeCache.txt ] || configure+=(-DQUORIN_TESTS=OFF)
    cmake -S . -B build "${configure[@]}" >/dev/null
    # The state before the build (the settings as configured): a file
    # changed while it runs is built the next time.
    state=$(tree_state)
    cmake --build build -j"$(nproc)" --target "${targets[@]}" >&2
    [ ! -x "$program" ] || printf '%s\n%s\n' "$state" "$(program_state)" >"$built"
fi
if [ ! -x "$program" ]; then
    echo "run.sh: $program has not been built" >&2
    exit 1
fi

if [ "$real" -eq 1 ]; then
    # With none on the machine, the host layer says so on standard error.
    unset QUORIN_DRIVES
else
    demo=$PWD/build/demo-drives
    mkdir -p "$demo"
    if ! compgen -G "$demo/*.img" >/dev/null; then
        truncate -s 256M "$demo/E.img"
    fi
    if [ "$tool" = imager ] && ! compgen -G "$demo/A.*img" >/dev/null; then
        truncate -s 1474560 "$demo/A.img"
    fi
    export QUORIN_DRIVES=$demo
    # The explorer shows a prepared drive at once: lay out and fill E: when
    # it has no table yet (a drive that has one is left as it is).
    if [ "$tool" = explorer ] && [ -e "$demo/E.img" ]; then
        "$PWD/build/bin/make_demo_drive" E
    fi
fi
exec "$program" "${args[@]}"
