#!/bin/bash
# qmtedit.exe under Wine in its own X server, driven as the Linux end-to-end
# tests drive qmtedit: started with a project and a target in Windows' form
# on the command line, a flag chosen and its value typed, each of the three
# write commands, a page chosen by its tab, the about box, and an error box
# for a target that does not exist. After each command the target holds
# exactly the bytes expected; closing the window ends the program with 0.
# Its picture of the main window is the README's (docs/windows-main-window.png).
#
# Environment, set by ctest: QMTEDIT (qmtedit.exe), E2E_SOURCE_DIR,
# E2E_WORK, E2E_TIMEOUT, WINE_E2E_PREFIX (a Wine prefix of this test's own:
# the tests' prefix has no display and runs Qt offscreen).
source "$E2E_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin
export WINEPREFIX="${WINE_E2E_PREFIX:?}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# The prefix, made once (headless), with the window font's metric twin in
# its own font folder, as a Windows without "ＭＳ Ｐゴシック" would need it.
if [ ! -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
  # wineboot returns before the prefix is whole: its server goes on setting
  # it up, and a program started meanwhile gets no window. Wait for it.
  (unset DISPLAY; wine wineboot --init >"$E2E_WORK/wineboot.log" 2>&1 </dev/null && wineserver -w)
  [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] || fail "no Wine prefix made in $WINEPREFIX"
fi
cp /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf \
  "$WINEPREFIX/drive_c/windows/Fonts/"
# The prefix's server and every program in it end with the test.
wine_cleanup() {
  local status=$?
  wineserver -k >/dev/null 2>&1
  (exit "$status")
  e2e_cleanup
}
trap wine_cleanup EXIT

copy_examples
start_x

# A Linux path as Windows programs see it under Wine: on drive Z.
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
PROJECT="$(windows_path "$E2E_WORK/sample.qmt")"
TARGET="$(windows_path "$E2E_WORK/sample.sav")"

# The sample's flags: page 0 at 0x40..0x43, page 1 at 0x100..0x104, page 2
# at 0x180..0x182, page 3 at 0x1f0 and 0x1f1; the target holds other bytes
# there. expect OFFSET VALUE ... sets bytes of the expected target.
cp "$E2E_WORK/sample.sav" "$E2E_WORK/expected.sav"
expect() {
  while [ $# -ge 2 ]; do
    set_byte "$E2E_WORK/expected.sav" $(($1)) $(($2))
    shift 2
  done
}

wine "$QMTEDIT" "$PROJECT" "$TARGET" >>"$E2E_WORK/qmtedit.log" 2>&1 &
APP_PID=$!
E2E_PIDS+=("$APP_PID")
main_window 60

# Each step waits for what it did to show before the next: a field's text
# copied out through the clipboard, which Wine shares with X; the flag
# list's popup by the program's visible windows. Keys sent while a popup
# is still opening would go elsewhere.
clipboard_is() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
# field_holds LEFT TOP WIDTH HEIGHT TEXT: the field at that place holds TEXT.
field_holds() {
  click_control "$1" "$2" "$3" "$4"
  press End shift+Home ctrl+c
  wait_until 5 clipboard_is "$5"
  local status=$?
  press End
  return "$status"
}
program_windows() { xdotool search --onlyvisible --class 'qmtedit' 2>/dev/null | wc -l; }
popup_open() { [ "$(program_windows)" -gt "$WINDOWS_BEFORE" ]; }
popup_closed() { [ "$(program_windows)" -eq "$WINDOWS_BEFORE" ]; }

# The path field holds the target as given, in Windows' form.
check "the path field shows $TARGET" field_holds 8 36 253 20 "$TARGET"

# "まほうの鍵" (the third flag of page 0, at 0x42) from the flag list, "5c"
# typed into the hexadecimal field after its "0", then "ここだけ変更".
WINDOWS_BEFORE="$(program_windows)"
click_control $((8 + 12)) $((88 + 20)) 129 20
wait_until 10 popup_open || fail "the flag list did not open"
press Down Down Return
wait_until 10 popup_closed || fail "the flag list did not close"
click_control $((168 + 44)) $((88 + 44)) 73 20
press End
type_text 5c
check "the hexadecimal field holds 5c" field_holds $((168 + 44)) $((88 + 44)) 73 20 5c
click_control 80 136 73 21
expect 0x42 0x5c
check "ここだけ変更 wrote 0x5c at 0x42 and nothing else" \
  wait_file_equals "$E2E_WORK/sample.sav" "$E2E_WORK/expected.sav"
screenshot "$MAIN" "$E2E_WORK/main-window.png"

# The second tab, "ストーリー": its first flag (0x100) gets 1 in the decimal
# field; "このページだけ変更" writes the page's five flags.
click_client 107 76
click_control $((168 + 44)) $((88 + 16)) 73 20
press End BackSpace
type_text 1
check "the decimal field holds 1" field_holds $((168 + 44)) $((88 + 16)) 73 20 1
click_control 176 248 121 21
expect 0x100 1 0x101 0 0x102 0 0x103 0 0x104 0
check "このページだけ変更 wrote page 1's flags (1, then four zeros)" \
  wait_file_equals "$E2E_WORK/sample.sav" "$E2E_WORK/expected.sav"

# "全部変更": every flag of every page, 0 where no value was entered.
click_control 232 280 73 21
expect 0x40 0 0x41 0 0x42 0x5c 0x43 0 0x180 0 0x181 0 0x182 0 0x1f0 0 0x1f1 0
check "全部変更 wrote every flag of every page" \
  wait_file_equals "$E2E_WORK/sample.sav" "$E2E_WORK/expected.sav"

# The about box from the help menu by its access keys; Enter closes it.
xdotool windowactivate --sync "$MAIN" 2>/dev/null
press alt+h
press a
about="$(wait_window 'バージョン情報' 10)" || fail "the help menu did not open the about box"
screenshot "$about" "$E2E_WORK/about.png"
window_geometry "$about"
check "the about box's client area is 219x83 (got ${WIN_W}x${WIN_H})" test "${WIN_W}x${WIN_H}" = 219x83
press Return
check "Enter closes the about box" wait_no_window 'バージョン情報' 5

# A target that does not exist: "ここだけ変更" shows the error box and
# makes no file; Enter closes the box.
MISSING="$(windows_path "$E2E_WORK/missing.sav")"
click_control 8 36 253 20
press End shift+Home
type_text "$MISSING"
check "the path field holds $MISSING" field_holds 8 36 253 20 "$MISSING"
click_control 80 136 73 21
box="$(wait_window 'エラー' 10)" || fail "no error box for a missing target"
screenshot "$box" "$E2E_WORK/error-box.png"
press Return
check "Enter closes the error box" wait_no_window 'エラー' 5
check "no file was made for the missing target" test ! -e "$E2E_WORK/missing.sav"
check "the target is as the last write left it" cmp "$E2E_WORK/sample.sav" "$E2E_WORK/expected.sav"

close_by_title_bar "$MAIN"
wait_exit "$APP_PID" 20 || fail "the program still runs after its window was closed"
check "exit status 0 (got $EXIT_STATUS)" test "$EXIT_STATUS" -eq 0
