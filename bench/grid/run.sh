#!/bin/sh
# Grid benchmarks:
#   data paths - appending rows, reading cells (at random, in order, and
#                within 1,000 rows that stay in the caches) and sorting at
#                1,000 to 1,000,000 rows, with the ratio of the largest size
#                to the smallest (per row or read: no growth gives 1);
#   on screen  - painting one screen and scrolling a page or a row at 100 and
#                10,000 rows, with the ratio (no growth with the rows gives 1).
#   bench/grid/run.sh [runs] [largest rows]   (after scripts/build mingw; MOVALTO_BUILD as for the build)
set -eu
root=$(CDPATH= cd -- "$(dirname -- "$0")/../.." && pwd)
: "${MOVALTO_BUILD:=$root/build}"
export MOVALTO_BUILD
data="$MOVALTO_BUILD/mingw/bench/grid/gridbench.exe"
paint="$MOVALTO_BUILD/mingw/bench/grid/gridpaintbench.exe"
[ -f "$data" ] && [ -f "$paint" ] || { echo "run.sh: build the mingw tree first (gridbench.exe missing)" >&2; exit 1; }
MOVALTO_SCRIPTS="$root/scripts/wineenv"
. "$MOVALTO_SCRIPTS"
movalto_prefix_ready
movalto_display
trap '[ -n "${MOVALTO_XVFB_PID:-}" ] && kill "$MOVALTO_XVFB_PID" 2>/dev/null || true' EXIT
wine "$data" "${1:-3}" "${2:-1000000}"
echo
wine "$paint" "${1:-5}"
