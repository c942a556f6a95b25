#!/bin/sh
# Runs a Windows program under wine for ctest. Its output goes through files:
# wine's long-lived service processes inherit the program's output handles,
# and on a pipe they would keep ctest waiting after the program has ended.
out=$(mktemp) || exit 1
err=$(mktemp) || exit 1
if [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; else wine=wine; fi
"$wine" "$@" </dev/null >"$out" 2>"$err"
rc=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $rc
