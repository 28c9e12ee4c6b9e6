#!/bin/bash
# The shell sessions of a document, run as they stand, so that what it
# shows is what the programs print. A session is a fenced block whose first
# line begins with "$ ": each "$ " line is a command, the lines after it up
# to the next command are what it prints, standard output and standard
# error together, byte for byte. The sessions of one document run in order
# in one bash, in a scratch folder laid out as the checkout is: examples/ a
# copy of the sources', build/default the build's folder, so that a session
# can use build/default/src/cli/qmt or put it on the PATH; TMPDIR is a
# folder of its own there, removed with it.
#   QMT_SOURCE_DIR=... QMT_BINARY_DIR=... docs_sessions_test.sh DOCUMENT...
set -u
: "${QMT_SOURCE_DIR:?}" "${QMT_BINARY_DIR:?}"
[[ $# -gt 0 ]] || { echo "usage: $0 DOCUMENT..." >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/qmt-docs.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
commands=0

# The defaults of the backups, whatever the environment says.
unset VERSION_CONTROL SIMPLE_BACKUP_SUFFIX

for document in "$@"; do
    name="$(basename "$document")"
    folder="$work/$name"
    mkdir -p "$folder/build" "$folder/expected" "$folder/out" "$folder/commands" || exit 1
    cp -r "$QMT_SOURCE_DIR/examples" "$folder/examples" || exit 1
    ln -s "$QMT_BINARY_DIR" "$folder/build/default" || exit 1
    # The script: each command in braces (so that cd and export hold for
    # the next ones), its output into out/N; expected/N what the document
    # shows; commands/N the command and the line it stands on.
    count="$(awk -v dir="$folder" '
        function close_expected() { if (out != "") { close(out); out = "" } }
        /^ *```/ {
            if (!fenced) { fenced = 1; session = -1; match($0, /^ */); indent = RLENGTH; next }
            fenced = 0; close_expected(); next
        }
        !fenced { next }
        {
            line = substr($0, indent + 1)
            if (session == -1) session = (line ~ /^\$ /)
            if (!session) next
            if (line ~ /^\$ /) {
                close_expected()
                n++
                out = dir "/expected/" n
                printf "" > out
                printf "%d: %s\n", FNR, line > (dir "/commands/" n)
                close(dir "/commands/" n)
                printf "{ %s\n} >\"%s/out/%d\" 2>&1\n", substr(line, 3), dir, n >> (dir "/script")
            } else {
                print line >> out
            }
        }
        END { close_expected(); print n + 0 }
    ' "$document")"
    if [[ $count -eq 0 ]]; then
        echo "FAIL: $name shows no session"
        failures=$((failures + 1))
        continue
    fi
    # A scratch folder that a session makes (mktemp) goes with the rest.
    mkdir -p "$folder/tmp" || exit 1
    (cd "$folder" && TMPDIR="$folder/tmp" bash "$folder/script" </dev/null >"$folder/script.out" 2>&1)
    for ((n = 1; n <= count; n++)); do
        commands=$((commands + 1))
        if ! cmp -s "$folder/expected/$n" "$folder/out/$n"; then
            echo "FAIL: $name:$(cat "$folder/commands/$n")"
            diff -u --label shown --label printed "$folder/expected/$n" "$folder/out/$n" | tail -n +3 | sed 's/^/    /'
            failures=$((failures + 1))
        fi
    done
done
echo "$((commands - failures)) passed, $failures failed"
((failures == 0))
