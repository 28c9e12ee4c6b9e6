#!/bin/bash
# Ctrl+Tab and Ctrl+Shift+Tab choose the next and the previous page while
# the tab strip has the focus (reached with Tab from the target path field),
# round the ends, as a click on the tab would: "このページだけ変更" then writes
# the page chosen so, and only it.
source "$(dirname "$0")/lib.sh"
e2e_begin
copy_examples
start_x

# The sample's offsets, page by page; every one starts as 0xAA.
page_offsets=("64 65 66 67" "256 257 258 259 260" "384 385 386" "496 497")
for offsets in "${page_offsets[@]}"; do
  for offset in $offsets; do set_byte "$E2E_WORK/sample.sav" "$offset" 170; done
done
cp "$E2E_WORK/sample.sav" "$E2E_WORK/expected.sav"

start_app "$E2E_WORK/sample.qmt" "$E2E_WORK/sample.sav"
main_window

# focus_tab_strip: the target path field, then Tab twice ("参照", the strip).
focus_tab_strip() {
  click_control 8 36 253 20
  press Tab Tab
}

# Page 1 by Ctrl+Tab; 9 for its first flag; its page written.
focus_tab_strip
press ctrl+Tab
click_control $((168 + 44)) $((88 + 16)) 73 20
press End
type_text 9
click_control 176 248 121 21
set_byte "$E2E_WORK/expected.sav" 256 9
for offset in 257 258 259 260; do set_byte "$E2E_WORK/expected.sav" "$offset" 0; done
check "Ctrl+Tab chose page 1 (\"このページだけ変更\" wrote it)" \
  wait_file_equals "$E2E_WORK/sample.sav" "$E2E_WORK/expected.sav"

# Back to page 0, and round the front end to the last page, page 3.
focus_tab_strip
press ctrl+shift+Tab
press ctrl+shift+Tab
click_control 176 248 121 21
for offset in 496 497; do set_byte "$E2E_WORK/expected.sav" "$offset" 0; done
check "Ctrl+Shift+Tab twice from page 1 chose page 3 (\"このページだけ変更\" wrote it)" \
  wait_file_equals "$E2E_WORK/sample.sav" "$E2E_WORK/expected.sav"

# And on round the back end: page 0.
focus_tab_strip
press ctrl+Tab
click_control 176 248 121 21
for offset in 64 65 66 67; do set_byte "$E2E_WORK/expected.sav" "$offset" 0; done
check "Ctrl+Tab from page 3 chose page 0 (\"このページだけ変更\" wrote it)" \
  wait_file_equals "$E2E_WORK/sample.sav" "$E2E_WORK/expected.sav"
screenshot "$MAIN" "$E2E_WORK/page0.png"

press ctrl+a
wait_exit "$APP_PID" 10 || fail "Ctrl+A did not end the program"
check "exit status 0 (got $EXIT_STATUS)" test "$EXIT_STATUS" -eq 0
