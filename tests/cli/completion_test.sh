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

# shown TEXT: TEXT, or its start and length when it is long.
shown() {
    if ((${#1} > 200)); then printf '%s… (%d characters)' "${1:0:200}" "${#1}"; else printf '%s' "$1"; fi
}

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
        echo "FAIL: '$(shown "$line")'"
        echo "  expected: $(shown "$expected")"
        echo "  got:      $(shown "$got") $(cat "$work/stderr")"
        failures=$((failures + 1))
    else
        echo "ok: '$(shown "$line")'"
    fi
}

# offers_within SECONDS LINE EXPECTED...: offers, in a process that may use
# at most SECONDS of CPU time.
# shellcheck disable=SC2030,SC2031  # the subshell counts its own failures
offers_within() {
    local seconds=$1
    shift
    (
        ulimit -t "$seconds"
        failures=0
        offers "$@"
        exit "$failures"
    )
    local status=$?
    if ((status > 1)); then
        echo "FAIL: more than $seconds s of CPU for '$(shown "$1")'"
    fi
    ((status == 0)) || failures=$((failures + 1))
}

# Page names with a blank and in code page 932 (ｱｲﾃﾑ, 薬).
printf '#tab\nItems\nPotion\n1\nKey found\n2\n#tab\n\xb1\xb2\xc3\xd1\n\x96\xf2\n3\n#end\n' >p.qmt
printf '#tab\nP\n' >broken.qmt
: >save.sav

offers "qmt " check show read apply diff recover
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
# Names from someone else's project, quoted for where they go: after an
# open double quote, a backslash before $, `, " and \, and ! as "\!" (history
# expansion would take it); after an open single quote, ' as '\''; else a
# backslash before each character the shell would take. Nothing runs.
cat >hostile.qmt <<'EOF'
#tab
P
a$(touch PWNED)b
1
c`touch PWNED`d
2
e"f\g'h!!i$HOME
3
#end
EOF
# Typed before the Tab | the reply; the last two typed as the completion
# quotes the name, up to a quote left open.
while IFS='|' read -r -u 3 typed reply; do
    offers "$QMT apply hostile.qmt save.sav --set $typed" "$reply"
done 3<<'EOF'
"P/a|P/a\$(touch PWNED)b=
"P/c|P/c\`touch PWNED\`d=
"P/e|P/e\"f\\g'h"\!""\!"i\$HOME=
P/"e|e\"f\\g'h"\!""\!"i\$HOME=
'P/a|P/a$(touch PWNED)b=
'P/e|P/e"f\g'\''h!!i$HOME=
P/a|P/a\$\(touch\ PWNED\)b=
P/c|P/c\`touch\ PWNED\`d=
P/e|P/e\"f\\g\'h\!\!i\$HOME=
'P/e"f\g'\''h|h!!i$HOME=
"P/e\"f\\g'h"\!""\!"i|i\$HOME=
EOF
[[ -e PWNED ]] && echo "FAIL: a name from the project ran" && failures=$((failures + 1))

# One Tab takes time in proportion to the names offered and the word typed,
# each case within 20 s of CPU: a name of 1.7 MB from a stand-in for qmt,
# in each of the three quotings, then half of it typed before the Tab. A
# case takes about a second; before, a character at a time, a name of
# 200 KiB alone took 642 s, and four times as long for each doubling.
repeat() {  # repeat TEXT COUNT: TEXT COUNT times (COUNT a power of two)
    local -a parts=("$1")
    while ((${#parts[@]} < $2)); do parts+=("${parts[@]}"); done
    printf '%s' "${parts[@]}"
}
# A piece of the name, and the same quoted with no quote open, after a
# double quote and after a single quote.
{ read -r piece; read -r unquoted; read -r in_double; read -r in_single; } <<'EOF'
a b$c"d'e!ｱ
a\ b\$c\"d\'e\!ｱ
a b\$c\"d'e"\!"ｱ
a b$c"d'\''e!ｱ
EOF
printf 'P/%s\n' "$(repeat "$piece" 131072)" >"$work/names"
printf '#!/bin/sh\nexec cat %s\n' "$work/names" >"$work/lister"
chmod +x "$work/lister"
set_long="$work/lister apply p.qmt save.sav --set"
offers_within 20 "$set_long P/" "P/$(repeat "$unquoted" 131072)="
offers_within 20 "$set_long \"P/" "P/$(repeat "$in_double" 131072)="
offers_within 20 "$set_long 'P/" "P/$(repeat "$in_single" 131072)="
offers_within 20 "$set_long P/$(repeat "$unquoted" 65536)" "P/$(repeat "$unquoted" 131072)="
# Here bash replaces what follows the last quote opened: the last "ｱ".
offers_within 20 "$set_long \"P/$(repeat "$in_double" 65536)" "ｱ$(repeat "$in_double" 65536)="

# No project, or one that does not load: nothing, and no message.
offers "$QMT apply broken.qmt save.sav --set "
offers "$QMT apply --set "
offers "$QMT apply missing.qmt save.sav --page "

if [[ $failures -gt 0 ]]; then
    echo "$failures completion cases failed"
    exit 1
fi
echo "all completion cases passed"
