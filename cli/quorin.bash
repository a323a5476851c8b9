# bash completion for quorin: subcommands, their options, drive letters (from
# "quorin drives"), the floppies of a drive and the names inside a floppy
# (from "quorin ls"), and paths of this computer as files complete.

# The words of the line up to the cursor as the program will get them, into
# words: split at blanks that are not quoted, the quotes and backslashes taken
# away (bash's own COMP_WORDS split "E:/3" at the colon and keep the quoting).
# The last word is the one being completed, "" after a blank.
_quorin_words() {
    local line=$1 word="" quote="" c i started=0
    words=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $quote ]]; then
            if [[ $c == "$quote" ]]; then
                quote=""
            elif [[ $quote == '"' && $c == '\' ]] && ((i + 1 < ${#line})); then
                ((i++))
                word+=${line:i:1}
            else
                word+=$c
            fi
            continue
        fi
        case $c in
        '\')
            ((i++))
            word+=${line:i:1}
            started=1
            ;;
        "'" | '"')
            quote=$c
            started=1
            ;;
        ' ' | $'\t')
            ((started)) && words+=("$word")
            word="" started=0
            ;;
        *)
            word+=$c
            started=1
            ;;
        esac
    done
    words+=("$word")
}

# Runs the quorin of the line with its arguments, on the drives of --drives
# DIR when the line gives one; its standard output only.
_quorin_run() {
    local i drives=()
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == --drives ]] && drives=(--drives "${words[i + 1]}")
    done
    "${words[0]}" "${drives[@]}" "$@" 2>/dev/null
}

# The drive letters quorin knows, as "E:".
_quorin_drives() {
    _quorin_run drives | awk 'NR > 1 && $1 ~ /^[A-Z]:$/ { print $1 }'
}

# What completes a flash-drive path ("E:/", "E:/1", "E:/0/dir/na"): the
# floppies of the drive, or the names in the floppy's folder, each as the
# whole path, one a line; a floppy or a folder ends in "/".
_quorin_floppy_paths() {
    local folder=${1%/*} start=${1##*/} line name
    if [[ $folder == [A-Za-z]: ]]; then
        _quorin_run ls "$folder" | while IFS= read -r name; do
            [[ $name == "$start"* ]] && printf '%s/%s/\n' "$folder" "$name"
        done
        return
    fi
    # ls -l: the type, a file's size, the time last written, then the name.
    local entry='^(file|folder) +([0-9]+ +)?(-|[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2})  (.*)$'
    _quorin_run ls -l "$folder" | while IFS= read -r line; do
        [[ $line =~ $entry ]] || continue
        name=${BASH_REMATCH[4]}
        [[ $name == "$start"* ]] || continue
        [[ ${BASH_REMATCH[1]} == folder ]] && name+=/
        printf '%s/%s\n' "$folder" "$name"
    done
}

_quorin() {
    local words cur prev cword
    _quorin_words "${COMP_LINE:0:COMP_POINT}"
    cword=$((${#words[@]} - 1))
    cur=${words[cword]}
    prev=${words[cword - 1]}

    local commands="drives floppies format activate ls cat cp mkdir rm mv find spread check image mount"
    local common="--drives --wait --quiet -v --verbose --help"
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
    activate)
        # The drive, then one of its floppies.
        if [[ $cur != -* && $cword -ge $((i + 2)) && ${words[i + 1]} == [A-Za-z]:* ]]; then
            COMPREPLY=($(compgen -W "$(_quorin_run ls "${words[i + 1]%%/*}")" -- "$cur"))
            return
        fi
        drive_only=1
        ;;
    ls) options="-l -h --json" ;;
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
    local drives paths="" k
    drives=$(_quorin_drives)
    [[ -n $drives ]] && paths=$(sed 's|$|/|' <<<"$drives")
    if ((drive_only)); then
        COMPREPLY=($(compgen -W "$drives" -- "$cur"))
    elif [[ $cur == [A-Za-z]:/* ]]; then
        # A path inside the drive: its floppies, or the names in a floppy.
        mapfile -t COMPREPLY < <(_quorin_floppy_paths "$cur")
        compopt -o filenames 2>/dev/null
    else
        # A drive, as E: or as the start of a path in it, or a path of this
        # computer (names with blanks are quoted, a folder gets its "/").
        COMPREPLY=($(compgen -W "$words_here $drives $paths" -- "$cur"))
        local pc
        mapfile -t pc < <(compgen -f -- "$cur")
        if ((${#COMPREPLY[@]} == 0)); then
            compopt -o filenames 2>/dev/null
        else
            # bash would quote the drive's colon as a file name's: these
            # names are quoted here, and a folder marked by hand.
            for k in "${!pc[@]}"; do
                [[ -d ${pc[k]} ]] && pc[k]+=/
                printf -v "pc[k]" %q "${pc[k]}"
            done
        fi
        COMPREPLY+=("${pc[@]}")
    fi
    # What goes on (a floppy, a folder, the drive itself) is no whole word.
    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == */ || ${COMPREPLY[0]} == *: ]]; then
        compopt -o nospace 2>/dev/null
    fi
    # bash replaces only what follows the last colon of the word.
    if [[ $cur == *:* && $COMP_WORDBREAKS == *:* ]]; then
        local colon=${cur%"${cur##*:}"}
        for k in "${!COMPREPLY[@]}"; do COMPREPLY[k]=${COMPREPLY[k]#"$colon"}; done
    fi
}

complete -F _quorin quorin
