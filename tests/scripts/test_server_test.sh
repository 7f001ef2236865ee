#!/bin/sh
# How a test run takes its Wine server: a server left by an interrupted run is
# named and ended, not a silent stop.
# Uses a prefix and build folder of its own, never the run's.
#   test_server_test.sh WINEENV
set -u
wineenv="${1:?wineenv script}"
work=$(mktemp -d)
# wineenv takes the prefix from the build folder.
export MOVALTO_BUILD="$work/build" WINEPREFIX="$work/build/wineprefix"
mkdir -p "$MOVALTO_BUILD" "$WINEPREFIX"
trap 'WINEPREFIX="$work/build/wineprefix" wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

# run NAME SCRIPT: runs SCRIPT in a shell that has sourced wineenv; sets out, status.
run() {
    out=$(MOVALTO_SCRIPTS="$wineenv" sh -c ". \"\$MOVALTO_SCRIPTS\"; $2" 2>&1)
    status=$?
}

run fresh 'movalto_own_server'
[ "$status" -eq 0 ] || fail "fresh: exit $status: $out"
[ -z "$out" ] || fail "fresh: says \"$out\" with nothing to report"

# The server of the run above is still up, as after an interrupted run.
run stale 'movalto_own_server'
[ "$status" -eq 0 ] || fail "stale: exit $status: $out"
printf '%s' "$out" | grep -q "still running" || fail "stale: does not say why: \"$out\""
wineserver -p >/dev/null 2>&1 && fail "stale: no server of the prefix runs afterwards"

[ "$failures" -eq 0 ] && echo "ok" && exit 0
exit 1
