#!/bin/sh
# The Wine of the Windows tests: "start" makes the prefix $WINEPREFIX where
# it is missing and starts a server that stays up between the tests;
# "stop" stops it and every Windows program left in the prefix. Their
# output goes to $WINEPREFIX.log: a server or a service that kept a test's
# output open would keep ctest waiting for its end.
set -e
: "${WINEPREFIX:?wine_session.sh needs WINEPREFIX, the prefix of the tests}"
log="$WINEPREFIX.log"
case "$1" in
start)
  mkdir -p "$WINEPREFIX"
  # A server that a stopped run left behind is stopped first.
  wineserver -k >"$log" 2>&1 </dev/null || true
  wineserver -p >>"$log" 2>&1 </dev/null
  # The prefix is ready when it has its system folder (the server keeps its
  # registry and writes it later); a wineboot that Wine failed to start is
  # started again.
  for try in 1 2 3; do
    wine wineboot --init >>"$log" 2>&1 </dev/null
    [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] && break
  done
  if [ ! -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
    echo "wine_session.sh: no Wine prefix in $WINEPREFIX (see $log)" >&2
    exit 1
  fi
  # Wine passes no variable whose name begins with QT_ on to a Windows
  # program: Qt's platform for the window tests (and any program they
  # start) comes from the prefix's own environment in the registry.
  # On Windows the offscreen platform takes its fonts with FreeType from
  # one folder: the system's.
  wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /d offscreen /f >>"$log" 2>&1 </dev/null
  wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /d 'C:\windows\Fonts' /f >>"$log" 2>&1 </dev/null
  # The window font's metric twin in the prefix's font folder, as a Windows
  # without "ＭＳ Ｐゴシック" would need it installed.
  cp /usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf \
    "$WINEPREFIX/drive_c/windows/Fonts/"
  exit 0
  ;;
stop)
  wineserver -k >>"$log" 2>&1 </dev/null || true
  ;;
*)
  echo "usage: wine_session.sh start|stop" >&2
  exit 2
  ;;
esac
