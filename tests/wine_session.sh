#!/bin/sh
# The Wine of the Windows tests: "start" makes the prefix $WINEPREFIX where
# it is missing and starts a server that stays up between the tests;
# "stop" stops it and every Windows program left in the prefix. Their
# output goes to $WINEPREFIX.log: a server or a service that kept a test's
# output open would keep ctest waiting for its end.
set -e
log="$WINEPREFIX.log"
case "$1" in
start)
  mkdir -p "$WINEPREFIX"
  # A server that a stopped run left behind is stopped first.
  wineserver -k >"$log" 2>&1 </dev/null || true
  wineserver -p >>"$log" 2>&1 </dev/null
  wine wineboot --init >>"$log" 2>&1 </dev/null
  ;;
stop)
  wineserver -k >>"$log" 2>&1 </dev/null || true
  ;;
*)
  echo "usage: wine_session.sh start|stop" >&2
  exit 2
  ;;
esac
