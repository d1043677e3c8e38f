# bash completion for kazoemi-cli: options, the words each choice option takes, the names of the
# comma lists, and paths wherever a file or folder is expected.

# Completes the name after the last comma of a comma list from the names given; the ones before it
# stay, and are not offered again.
_kazoemi_cli_list()
{
    local cur=$1 names=$2
    local last=${cur##*,}
    local before=${cur%"$last"}
    local name left=
    for name in $names; do
        [[ ,$before == *,"$name",* ]] || left+=" $name"
    done
    mapfile -t COMPREPLY < <(compgen -P "$before" -W "$left" -- "$last")
    compopt -o nospace 2>/dev/null
}

_kazoemi_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--sort=co": bash splits at "=", which is then a word of its own.
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    # "compare STUDY REFERENCE" has options of its own.
    if [[ ${COMP_WORDS[1]-} == compare ]] && ((COMP_CWORD > 1)); then
        case $prev in
            --sort) mapfile -t COMPREPLY < <(compgen -W 'g2 ratio' -- "$cur"); return ;;
            --format) mapfile -t COMPREPLY < <(compgen -W 'aligned comma tab space csv json' -- "$cur"); return ;;
            --encoding) mapfile -t COMPREPLY < <(compgen -W 'sjis utf-8' -- "$cur"); return ;;
            --min-g2) return ;;
            --items)
                _kazoemi_cli_list "$cur" 'no char study reference study_pm reference_pm g2 p log_ratio pct_diff use'
                return
                ;;
            --show)
                _kazoemi_cli_list "$cur" 'tab space ascii kana zspace kanji1 kanji2 other kyoiku joyo jinmei hyogai jis3 jis4 jis0213 nonjis'
                return
                ;;
        esac
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--help --sort --min-g2 --show --kanjidic --format --items
                --no-header --encoding --export -h' -- "$cur")
            return
        fi
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
    fi
    # "where" and "check" read the files again, with options of their own.
    local sub=
    [[ ${COMP_WORDS[1]-} == where || ${COMP_WORDS[1]-} == check ]] && sub=${COMP_WORDS[1]}

    local words=
    case $sub$prev in
        where--format | check--format)
            mapfile -t COMPREPLY < <(compgen -W 'text tsv json' -- "$cur")
            return
            ;;
        where--class | check--rules)
            local names='tab space ascii kana zspace kanji1 kanji2 other kyoiku joyo jinmei hyogai izon outside invalid'
            [[ $prev == --rules ]] && names='all nec ibm gaiji halfkana radicals compat invalid outside-jis'
            _kazoemi_cli_list "$cur" "$names"
            return
            ;;
        *--context | *--max) return ;;
        *--survey)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
    esac
    case $prev in
        --encoding) words='sjis utf-8' ;;
        --input-encoding) words='auto sjis utf-8 utf-16le utf-16be euc-jp iso-2022-jp shift_jis-2004 euc-jis-2004' ;;
        --text) words='plain aozora html auto' ;;
        --sort) words='count code' ;;
        --order) words='desc asc' ;;
        --ties) words='dense skip' ;;
        --format) words='aligned comma tab space json csv' ;;
        --export-encoding) words='sjis utf-8 utf-8-bom' ;;
        --by) words='char sjis jis' ;;
        --ngrams) words='2 3' ;;
        --show | --items)
            local names='tab space ascii kana zspace kanji1 kanji2 other kyoiku joyo jinmei hyogai jis3 jis4 jis0213 nonjis'
            [[ $prev == --items ]] && names='no rank char count freq sjis jis cum docs unicode kuten level news menkuten'
            _kazoemi_cli_list "$cur" "$names"
            return
            ;;
        --jobs | -j | --find) return ;;
        --files-from | --log | --log-file | --export | --kanjidic | --save)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
    esac
    if [[ -n $words ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
        return
    fi

    if [[ $cur == -* ]]; then
        local options='--help --version --files-from --null --recursive --jobs --encoding --input-encoding --text --log
            --log-file --show --sort --order --ties --export --format --export-encoding --items --no-header --kanjidic --stats --find --by
            --ngrams --save -h -0 -r -j'
        # A merge takes no option that reads files.
        [[ ${COMP_WORDS[1]-} == merge ]] && options='--help --version --encoding --log --log-file --show --sort
            --order --ties --export --format --export-encoding --items --no-header --kanjidic --stats --find --by
            --ngrams --save -h'
        [[ $sub == where ]] && options='--help --class --context --max --kanjidic --survey --input-encoding
            --recursive --jobs --format -h -r -j'
        [[ $sub == check ]] && options='--help --rules --context --survey --input-encoding --recursive --jobs
            --format -h -r -j'
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    # "merge", "compare", "where" or "check" as the first word, then text files, and folders (for --recursive, or to go on into
    # them).
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    if ((COMP_CWORD == 1)) && [[ -n $cur ]]; then
        local command
        for command in merge compare where check; do
            [[ $command == "$cur"* ]] && COMPREPLY+=("$command")
        done
    fi
}

complete -F _kazoemi_cli kazoemi-cli
