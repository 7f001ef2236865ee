#!/bin/sh
# Sets up, builds and starts Movalto under Wine (fresh Debian 12 machine).
set -eu
root=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
"$root/scripts/setup"
"$root/scripts/build"
: "${MOVALTO_BUILD:=$root/build}"
export MOVALTO_BUILD
MOVALTO_SCRIPTS="$root/scripts/wineenv"
. "$MOVALTO_SCRIPTS"
movalto_prefix_ready
movalto_display
cd "$MOVALTO_BUILD/dist"
set +e
wine Movalto.exe
rc=$?
[ -n "${MOVALTO_XVFB_PID:-}" ] && kill "$MOVALTO_XVFB_PID" 2>/dev/null
exit $rc
