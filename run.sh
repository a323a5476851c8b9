#!/usr/bin/env bash
# Installs what is missing, builds, and starts one of the tools.
#
#   ./run.sh [--real] [gui|imager|explorer] [arguments for the tool]
#
# The tool is the formatting tool (Quorin_gui) unless named. By default it
# works on a demo drive folder, build/demo-drives, which starts with one
# empty 256 MiB drive image E.img (the imaging tool also gets an empty 1.44M
# floppy in drive A:, A.img); --real uses this machine's removable USB drives
# instead.
set -euo pipefail
cd "$(dirname "$0")"

real=0
tool=gui
args=()
for a in "$@"; do
    case "$a" in
    --real) real=1 ;;
    gui | imager | explorer) tool=$a ;;
    *) args+=("$a") ;;
    esac
done

scripts/install-deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

program=$PWD/build/bin/Quorin_$tool
if [ ! -x "$program" ]; then
    echo "run.sh: $program has not been built" >&2
    exit 1
fi

# The tools start their helpers (such as `explorer`) from next to themselves.
export PATH="$PWD/build/bin:$PATH"
if [ "$real" -eq 1 ]; then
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
