#!/bin/bash
# The main window as a screen reader reads it over the accessibility bus
# (AT-SPI: a session bus of its own, at-spi2-core's bus launcher, and a
# small client, atspi_fields.py):
# - every field is named: the target path by its group box, the two value
#   fields by their labels "１０進" and "１６進" (not both by "Offset"), the
#   flag list through its group box as its label, the memo by its group box;
# - the memo gives its text, its caret and the selection made with the keys.
source "$(dirname "$0")/lib.sh"
e2e_begin
start_x

# A session bus and the accessibility bus that a desktop session starts.
dbus-daemon --session --nofork --nopidfile --print-address=1 >"$E2E_WORK/session-bus" 2>"$E2E_WORK/dbus.log" &
E2E_PIDS+=("$!")
wait_until 5 test -s "$E2E_WORK/session-bus"
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$E2E_WORK/session-bus")"
[ -n "$DBUS_SESSION_BUS_ADDRESS" ] || fail "the session bus did not start: $(cat "$E2E_WORK/dbus.log")"
export DBUS_SESSION_BUS_ADDRESS
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_WORK/at-spi.log" 2>&1 &
E2E_PIDS+=("$!")

printf '#tab\nPage\nfirst flag\n1\n#doc\nfirst line of the page\nsecond line\n#eodoc\n#end\n' >"$E2E_WORK/a11y.qmt"
# Qt speaks to the accessibility bus only when assistive technology is on;
# a desktop says so through its settings, which this session lacks.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_app "$E2E_WORK/a11y.qmt"
main_window

# The memo: a click at the start of its first line, then Shift+End.
click_client $((8 + 4 + 5)) $((168 + 12 + 8))
press Home shift+End

/usr/bin/python3 "$E2E_SOURCE_DIR/tests/e2e/atspi_fields.py" qmtedit 15 >"$E2E_WORK/fields.tsv" \
  2>"$E2E_WORK/atspi-client.log" || fail "the client read nothing: $(cat "$E2E_WORK/atspi-client.log")"

# has_object ROLE NAME [LABELLED-BY [TEXT CARET SELECTION]]: an object with
# these fields (LABELLED-BY lists its labels' names, comma-separated).
has_object() {
  local line
  line="$(printf '%s\t' "$@")"
  line="${line%$'\t'}"
  grep -qxF -- "$line" "$E2E_WORK/fields.tsv" && return 0
  grep -q -- "^$1"$'\t' "$E2E_WORK/fields.tsv" && log "objects of that role: $(grep -- "^$1"$'\t' "$E2E_WORK/fields.tsv" | tr '\t' '|')"
  return 1
}
check "the target path field is named by its group box" has_object text "Targt Savedata File" "Targt Savedata File" "" 0 ""
check "the decimal field is named １０進 by its label" has_object text "１０進" "１０進,Offset" 0 1 ""
check "the hexadecimal field is named １６進 by its label" has_object text "１６進" "１６進,Offset" 0 1 ""
check "the flag list shows its flag and is labelled by its group box" has_object "combo box" "first flag" "Target Flag"
check "the memo is named Document and gives its text, caret and selection" \
  has_object text Document Document 'first line of the page\nsecond line' 22 0-22

press ctrl+a
wait_exit "$APP_PID" 10 || fail "Ctrl+A did not end the program"
