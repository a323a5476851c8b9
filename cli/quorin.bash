# bash completion for quorin: subcommands, their options, and drive letters
# (from "quorin drives"); paths of this computer complete as files do.

# The drive letters quorin knows, as "E:"; with --drives DIR on the line,
# those of DIR.
_quorin_drives() {
    local i drives=()
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == --drives ]] && drives=(--drives "${words[i + 1]}")
    done
    "${words[0]}" "${drives[@]}" drives 2>/dev/null | awk 'NR > 1 && $1 ~ /^[A-Z]:$/ { print $1 }'
}

_quorin() {
    # The words up to the cursor, split at blanks only: bash itself splits
    # "E:/3" at the colon.
    local line=${COMP_LINE:0:COMP_POINT} words cur prev cword
    read -ra words <<<"$line"
    [[ -z $line || $line == *[[:blank:]] ]] && words+=("")
    cword=$((${#words[@]} - 1))
    cur=${words[cword]}
    prev=${words[cword - 1]}

    local commands="drives floppies format activate ls cat cp mkdir rm mv find spread check image mount"
    local common="--drives --wait --quiet --help"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
        --drives | --wait) ((i++)) ;;
        -*) ;;
        *)
            command=${words[i]}
            break
            ;;
        esac
    done

    case $prev in
    --drives)
        COMPREPLY=($(compgen -d -- "$cur"))
        return
        ;;
    --wait | --count | --from) return ;;
    --log)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    -o)
        COMPREPLY=($(compgen -W "allow_other allow_root auto_unmount noatime" -- "$cur"))
        return
        ;;
    --type)
        COMPREPLY=($(compgen -W "720K 1.20M 1.44M" -- "$cur"))
        return
        ;;
    esac

    local options="" words_here="" drive_only=0
    case $command in
    "")
        COMPREPLY=($(compgen -W "$commands $common --version" -- "$cur"))
        return
        ;;
    drives) options="--json" ;;
    floppies) options="--json" drive_only=1 ;;
    format) options="--type --count --quick --yes" drive_only=1 ;;
    activate) drive_only=1 ;;
    ls) options="-l --json" ;;
    cp) options="-r -n" ;;
    rm) options="-r" ;;
    find) options="--exact --case" ;;
    spread) options="--from --overwrite" ;;
    check) options="--json" drive_only=1 ;;
    image)
        options="-y --yes"
        [[ $cword -eq $((i + 1)) ]] && words_here="get put"
        ;;
    mount)
        options="--read-only --foreground -o --log"
        # The drive, then a folder of this computer to mount it on.
        local k given=0
        for ((k = i + 1; k < cword; k++)); do
            case ${words[k]} in
            -o | --log | --drives | --wait) ((k++)) ;;
            -*) ;;
            *) ((given++)) ;;
            esac
        done
        if [[ $cur != -* ]] && ((given >= 1)); then
            COMPREPLY=($(compgen -d -- "$cur"))
            return
        fi
        drive_only=1
        ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options $common" -- "$cur"))
        return
    fi
    local drives paths=""
    drives=$(_quorin_drives)
    [[ -n $drives ]] && paths=$(sed 's|$|/|' <<<"$drives")
    if ((drive_only)); then
        COMPREPLY=($(compgen -W "$drives" -- "$cur"))
    else
        # A drive, as E: or as the start of a path in it, or a path of this
        # computer.
        COMPREPLY=($(compgen -W "$words_here $drives $paths" -- "$cur") $(compgen -f -- "$cur"))
        [[ $cur == [A-Za-z]:* ]] && compopt -o nospace 2>/dev/null
    fi
    # bash replaces only what follows the last colon of the word.
    if [[ $cur == *:* && $COMP_WORDBREAKS == *:* ]]; then
        local colon=${cur%"${cur##*:}"} k
        for k in "${!COMPREPLY[@]}"; do COMPREPLY[k]=${COMPREPLY[k]#"$colon"}; done
    fi
}

complete -F _quorin quorin
