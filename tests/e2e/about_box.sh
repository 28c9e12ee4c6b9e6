#!/bin/bash
# The about box opens from the help menu ("ﾍﾙﾌﾟ(&H)", then "ﾊﾞｰｼﾞｮﾝ情報(&A)"
# by their access keys), is 219x83 and fixed in size, belongs to the main
# window (the window manager places it over it), closes with its title
# bar's close button and again with Enter (its OK button is the default).
# Its minimize button minimizes the main window with it, and restoring the
# main window brings the box back over it, so the main window never stays
# on screen unable to take input. The main window goes on, and closing it
# ends the program with status 0.
source "$(dirname "$0")/lib.sh"
e2e_begin
copy_examples
start_x

start_app "$E2E_WORK/sample.qmt"
main_window

# open_about: the help menu by the keyboard; sets ABOUT.
open_about() {
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  press alt+h
  press a
  ABOUT="$(wait_window 'バージョン情報' 5)" || fail "the help menu did not open the about box"
}

open_about
screenshot "$ABOUT" "$E2E_WORK/about.png"
window_geometry "$ABOUT"
check "the about box's client area is 219x83 (got ${WIN_W}x${WIN_H})" test "${WIN_W}x${WIN_H}" = 219x83
check "the about box cannot be resized" fixed_size_hints "$ABOUT" 219 83

check "the about box belongs to the main window" transient_for "$ABOUT" "$MAIN"
ABOUT_X=$WIN_X ABOUT_Y=$WIN_Y
window_geometry "$MAIN"
check "the about box lies over the main window" \
  test "$ABOUT_X" -ge "$WIN_X" -a "$((ABOUT_X + 219))" -le "$((WIN_X + WIN_W))" \
  -a "$ABOUT_Y" -ge "$WIN_Y" -a "$((ABOUT_Y + 83))" -le "$((WIN_Y + WIN_H))"
actions="$(xprop -id "$ABOUT" _NET_WM_ALLOWED_ACTIONS)"
check "its title bar offers minimizing" grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions"
check "its title bar offers closing" grep -q _NET_WM_ACTION_CLOSE <<<"$actions"
check "its title bar offers no maximizing" test -z "$(grep -o '_NET_WM_ACTION_MAXIMIZE' <<<"$actions")"

# The minimize button: both windows go; restoring the main window (as the
# task bar or Alt+Tab does) brings both back, the box in front.
minimized_together() { iconic "$ABOUT" && iconic "$MAIN"; }
restored_together() { [ -n "$(find_window 'バージョン情報')" ] && ! iconic "$MAIN"; }
box_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$ABOUT" ]; }
click_title_button "$ABOUT" 2
wait_until 10 minimized_together
check "the minimize button minimizes the about box" iconic "$ABOUT"
check "the main window is minimized with it" iconic "$MAIN"
xdotool windowactivate "$MAIN" 2>/dev/null
wait_until 10 restored_together
check "restoring the main window brings the about box back" test -n "$(find_window 'バージョン情報')"
check "the main window is back" test -n "$(find_window 'トルメリア')"
check "the about box has the focus again" wait_until 10 box_active
press Return
check "Enter closes it" wait_no_window 'バージョン情報' 5
press ctrl+o
dialog="$(wait_window 'Open project file\.' 5)"
check "the main window takes keys again (Ctrl+O opens the project dialog)" test -n "$dialog"
[ -n "$dialog" ] && check "the project dialog belongs to the main window" transient_for "$dialog" "$MAIN"
press Escape
wait_no_window 'Open project file\.' 5 || fail "Escape did not close the project dialog"

open_about
close_by_title_bar "$ABOUT"
check "the title bar's close button closes the about box" wait_no_window 'バージョン情報' 5
check "the main window stays" test -n "$(find_window 'トルメリア')"

open_about
press Return
check "Enter closes the about box" wait_no_window 'バージョン情報' 5

close_by_title_bar "$MAIN"
wait_exit "$APP_PID" 10 || fail "closing the main window did not end the program"
check "exit status 0 (got $EXIT_STATUS)" test "$EXIT_STATUS" -eq 0
