#!/bin/bash
# The bash completion of qmt in a real interactive bash, run by a private
# tmux server: a line typed up to a flag's name, with a double quote, a
# single quote or no quote open, then Tab, the value and Enter. The names
# come from a project that tries to run `touch PWNED`; each must reach qmt
# as it is (qmt --dry-run finds the flag and prints its offset), and nothing
# may run. Every step waits for the shell's prompt, which PROMPT_COMMAND
# announces through `tmux wait-for`, for at most 20 s.
#   QMT=path/to/qmt COMPLETION=share/bash-completion/completions/qmt completion_terminal_test.sh
set -u
: "${QMT:?}" "${COMPLETION:?}"
command -v tmux >/dev/null || { echo "FAIL: no tmux (tools/ensure-deps installs it)"; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/qmt-completion.XXXXXX")"
terminal() { tmux -S "$work/tmux" "$@"; }
trap 'terminal kill-server 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/files" && cd "$work/files" || exit 1
ln -s "$QMT" "$work/bin/qmt"
# Flags at offsets 1, 2 and 3 of a save whose bytes there are 66, 67, 68.
cat >p.qmt <<'EOF'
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
printf 'ABCD' >s.sav
cat >"$work/rc" <<EOF
PS1='\$ '
PROMPT_COMMAND='tmux wait-for -S prompt'
HISTFILE=/dev/null
set -o histexpand
PATH=$work/bin:\$PATH
source '$COMPLETION'
EOF
failures=0

# prompt WHAT: waits for the next prompt, or fails showing the screen.
prompt() {
    timeout 20 tmux -S "$work/tmux" wait-for prompt && return
    echo "FAIL: no prompt within 20 s after $1; the screen:"
    terminal capture-pane -p
    exit 1
}

terminal -f /dev/null new-session -d -x 200 -y 40 \
    "INPUTRC=/dev/null bash --noprofile --rcfile '$work/rc' -i"
prompt "the start"

# Typed before Tab | what qmt --dry-run prints for the value 7.
cases=(
    '"P/a|1 66 -> 7'
    '"P/c|2 67 -> 7'
    '"P/e|3 68 -> 7'
    "'P/a|1 66 -> 7"
    "'P/c|2 67 -> 7"
    "'P/e|3 68 -> 7"
    'P/a|1 66 -> 7'
    'P/c|2 67 -> 7'
    'P/e|3 68 -> 7'
)
for case in "${cases[@]}"; do
    typed=${case%%|*} expected=${case#*|}
    rm -f out
    terminal send-keys -l "qmt apply -n p.qmt s.sav --set $typed"
    terminal send-keys Tab
    terminal send-keys -l "7 >out 2>&1"
    terminal send-keys Enter
    prompt "--set $typed"
    if [[ $(cat out 2>/dev/null) != "$expected" ]]; then
        echo "FAIL: --set $typed"
        echo "  expected: $expected"
        echo "  got:      $(cat out 2>/dev/null)"
        failures=$((failures + 1))
    else
        echo "ok: --set $typed"
    fi
done
echo "The lines as completed:"
terminal capture-pane -p -S - | grep -F -- '--set'
if [[ -e PWNED ]]; then
    echo "FAIL: a name from the project ran"
    failures=$((failures + 1))
fi

if [[ $failures -gt 0 ]]; then
    echo "$failures completion cases failed"
    exit 1
fi
echo "all completion cases passed"
