#!/bin/sh
# Grid benchmark: appending rows, random row access and sorting at 10,000
# and 100,000 rows, with the ratio of the two (linear growth gives 10).
#   bench/grid/run.sh [runs]   (after scripts/build mingw; MOVALTO_BUILD as for the build)
set -eu
root=$(CDPATH= cd -- "$(dirname -- "$0")/../.." && pwd)
: "${MOVALTO_BUILD:=$root/build}"
export MOVALTO_BUILD
exe="$MOVALTO_BUILD/mingw/bench/grid/gridbench.exe"
[ -f "$exe" ] || { echo "run.sh: build the mingw tree first (gridbench.exe missing)" >&2; exit 1; }
MOVALTO_SCRIPTS="$root/scripts/wineenv"
. "$MOVALTO_SCRIPTS"
movalto_prefix_ready
wine "$exe" "${1:-3}"
