#!/bin/bash
# The bash completion of qmt, driven as bash drives it: COMP_LINE and
# COMP_POINT set to a line typed so far, the completion function called,
# COMPREPLY compared with what it must offer. Pages and flags come from the
# built qmt reading the project named on the line.
#   QMT=path/to/qmt COMPLETION=share/bash-completion/completions/qmt completion_test.sh
set -u
: "${QMT:?}" "${COMPLETION:?}"
# shellcheck source=/dev/null
source "$COMPLETION"
work="$(mktemp -d "${TMPDIR:-/tmp}/qmt-completion.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" && cd "$work/files" || exit 1
# bash's own default: the words it completes end at these too.
COMP_WORDBREAKS=$' \t\n"\'@><=;|&(:'
failures=0

# offers LINE EXPECTED...: completing at the end of LINE gives exactly these.
offers() {
    local line=$1
    shift
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    complete -F _qmt qmt
    _qmt 2>"$work/stderr"
    local got expected
    got="$(printf '%s|' "${COMPREPLY[@]}")"
    expected="$(printf '%s|' "$@")"
    [[ $# -eq 0 ]] && expected="|"
    [[ ${#COMPREPLY[@]} -eq 0 ]] && got="|"
    if [[ $got != "$expected" || -s $work/stderr ]]; then
        echo "FAIL: '$line'"
        echo "  expected: $expected"
        echo "  got:      $got $(cat "$work/stderr")"
        failures=$((failures + 1))
    else
        echo "ok: '$line'"
    fi
}

# Page names with a blank and in code page 932 (ｱｲﾃﾑ, 薬).
printf '#tab\nItems\nPotion\n1\nKey found\n2\n#tab\n\xb1\xb2\xc3\xd1\n\x96\xf2\n3\n#end\n' >p.qmt
printf '#tab\nP\n' >broken.qmt
: >save.sav

offers "qmt " check show read apply diff
offers "qmt a" apply
offers "qmt --v" --version
offers "qmt check --" --help --strict --quiet --json
offers "qmt check -" --help --strict -q --quiet --json
offers "qmt read p.qmt save.sav --v" --values
offers "qmt read --values " broken.qmt p.qmt save.sav
offers "qmt apply --b" --backup --backup=
offers "qmt apply --backup=n" none numbered nil never
offers "qmt apply --backup=t" t
offers "qmt diff a b --p" --project
offers "qmt apply p.qmt save.sav --suffix " 
offers "qmt check p" p.qmt
offers "qmt check b" broken.qmt
offers "qmt apply p.qmt save.sav --values " - broken.qmt p.qmt save.sav
# A name that holds a blank, quoted or escaped on the line.
cp p.qmt "my p.qmt"
offers "qmt check my\\ p" "my p.qmt"
offers "qmt check 'my p" "my p.qmt"

# Refs from the project on the line; bash replaces only what follows the
# last ':', '=' or '@' of the word.
offers "$QMT apply p.qmt save.sav --set " "0:0=" "Items/Potion=" "0:1=" "Items/Key\\ found=" "1:0=" "ｱｲﾃﾑ/薬="
offers "$QMT apply p.qmt save.sav -s 0:" "0=" "1="
offers "$QMT apply p.qmt save.sav --set Items/K" "Items/Key\\ found="
offers "$QMT apply p.qmt save.sav --set ｱ" "ｱｲﾃﾑ/薬="
# What is typed before a blank that is escaped or quoted stays: bash replaces
# the whole word, or what follows a quote left open, given as it is.
offers "$QMT apply p.qmt save.sav --set Items/Key\\ f" "Items/Key\\ found="
offers "$QMT apply p.qmt save.sav --set \"Items/Key f" "Items/Key found="
offers "$QMT apply p.qmt save.sav --set 'Items/K" "Items/Key found="
offers "$QMT apply p.qmt save.sav --set \"Items/\"K" "Items/Key\\ found="
offers "$QMT apply -n p.qmt save.sav --page " @0 0 Items @1 1 ｱｲﾃﾑ
offers "$QMT apply p.qmt save.sav -p @" 0 1
offers "$QMT apply 'my p.qmt' save.sav -p " @0 0 Items @1 1 ｱｲﾃﾑ
offers "$QMT apply my\\ p.qmt save.sav -p " @0 0 Items @1 1 ｱｲﾃﾑ
offers "$QMT apply \"my p.qmt\" save.sav -p " @0 0 Items @1 1 ｱｲﾃﾑ
offers "$QMT diff --project p.qmt a.sav b.sav --old 1 --set " "0:0=" "Items/Potion=" "0:1=" "Items/Key\\ found=" "1:0=" "ｱｲﾃﾑ/薬="
# Names of at most 1 KiB of UTF-8 are offered, longer ones by number only:
# a page name of 1,024 bytes; a flag of 342 ｱ, 342 bytes in the project and
# 1,026 once decoded; one of 341 ｱ and "f", 1,024; a page name of 1,025.
p1024=$(printf 'p%.0s' {1..1024})
a341=$(printf 'ｱ%.0s' {1..341})
{
    printf '#tab\n%s\n' "$p1024"
    printf '\xb1%.0s' {1..342}
    printf '\n1\n'
    printf '\xb1%.0s' {1..341}
    printf 'f\n2\n#tab\n%s\nf\n3\n#end\n' "${p1024}q"
} >long.qmt
offers "$QMT apply long.qmt save.sav --set " "0:0=" "0:1=" "$p1024/${a341}f=" "1:0="
offers "$QMT apply long.qmt save.sav --page " @0 0 "$p1024" @1 1
# No project, or one that does not load: nothing, and no message.
offers "$QMT apply broken.qmt save.sav --set "
offers "$QMT apply --set "
offers "$QMT apply missing.qmt save.sav --page "

if [[ $failures -gt 0 ]]; then
    echo "$failures completion cases failed"
    exit 1
fi
echo "all completion cases passed"
