#!/bin/sh
# Runs a Windows program under Wine (wine_run.sh PROGRAM ARGUMENTS...),
# its standard output and error together, and starts it again where Wine
# failed to start it: a failure without a byte of output. Wine 8.0 on
# Debian 12 does so about once in some thousands of starts from Linux
# (tests/windows/wine_spawn.cpp tells of that and of the status it can lose at the
# end); a test program always prints something first.
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for try in 1 2 3; do
  wine "$@" >"$out" 2>&1 </dev/null
  status=$?
  if [ "$status" = 0 ] || [ -s "$out" ]; then
    break
  fi
done
cat "$out"
exit "$status"
