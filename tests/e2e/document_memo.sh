#!/bin/bash
# The document memo on a real X server, by keys as a user selects:
# - a selection made with Shift and the arrow keys is X11's primary
#   selection (what a middle click pastes elsewhere);
# - the Menu key and Shift+F10 each open the memo's context menu, whose
#   first entry copies the selection to the clipboard;
# - Ctrl+C copies it too, and nothing typed changes the text.
source "$(dirname "$0")/lib.sh"
e2e_begin
start_x

printf '#tab\nPage\nflag\n1\n#doc\nfirst line of the page\nsecond line\n#eodoc\n#end\n' >"$E2E_WORK/memo.qmt"
start_app "$E2E_WORK/memo.qmt"
main_window

# selection NAME: the X selection of that name (primary, clipboard).
selection() { xclip -o -selection "$1" 2>/dev/null; }
# selection_is NAME TEXT: waits a moment for that selection to hold TEXT.
holds() { [ "$(selection "$1")" = "$2" ]; }
selection_is() {
  wait_until 5 holds "$1" "$2" && return 0
  log "the $1 selection holds: $(selection "$1")"
  return 1
}
clipboard_is() { selection_is clipboard "$1"; }

# The memo (Memo1 in "Document"): a click at the start of its first line.
click_client $((8 + 4 + 5)) $((168 + 12 + 8))
press Home shift+End
check "Shift+End selected the first line into the primary selection" \
  selection_is primary "first line of the page"
press shift+Down
check "Shift+Down extended the primary selection" \
  selection_is primary "$(printf 'first line of the page\nsecond line')"

expected="$(printf 'first line of the page\nsecond line')"
for key in Menu shift+F10; do
  printf 'untouched' | xclip -selection clipboard
  clipboard_is untouched || fail "the clipboard could not be set"
  # The menu opens at the caret; Down takes its first entry, "Copy".
  press "$key"
  press Down Return
  check "$key opened the context menu, whose Copy copied the selection" clipboard_is "$expected"
done

printf 'untouched' | xclip -selection clipboard
press ctrl+c
check "Ctrl+C copied the selection" clipboard_is "$expected"

type_text "typed"
press BackSpace Delete Return ctrl+v ctrl+x
press ctrl+Home shift+ctrl+End ctrl+c
check "nothing typed changed the text" clipboard_is "$expected"

press ctrl+a
wait_exit "$APP_PID" 10 || fail "Ctrl+A did not end the program"
