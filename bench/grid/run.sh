#!/bin/sh
# Grid benchmarks, each size against another in turn (bench/pair), every
# figure per operation (no growth with the rows gives 1):
#   data paths - per row appended, per cell read at random ("access"), within
#                1,000 neighbouring rows that stay in the caches ("window"),
#                per read of a bare array of the same bytes at the same rows
#                ("floor": the memory alone), and per comparison of a sort;
#                first a table at 1,000 to 1,000,000 rows, then 100,000 rows
#                against 10,000 paired
#   on screen  - one full paint, scrolling a page and scrolling one row, and
#                the vertical scroll bar's own paint, at 10,000 rows against
#                100
#   bench/grid/run.sh    (after scripts/build mingw; BENCH_RUNS pairs, default 5)
. "$(dirname -- "$0")/../common.sh"
data="$MOVALTO_BUILD/mingw/bench/grid/gridbench.exe"
paint="$MOVALTO_BUILD/mingw/bench/grid/gridpaintbench.exe"
[ -f "$data" ] && [ -f "$paint" ] || { echo "run.sh: build the mingw tree first (gridbench.exe missing)" >&2; exit 2; }
bench_wine
bench_machine
echo "== grid data paths at 1,000 to 1,000,000 rows (median of 3 runs each)"
for rows in 1000 10000 100000 1000000; do
    wine "$data" "$rows" 3 2>/dev/null | grep '^rows'
done
bench_pair "grid data paths, 100,000 : 10,000 rows" --figure access --figure window --figure floor --figure sort \
    --figure append --goal 1.0 "100,000 rows" "wine '$data' 100000" "10,000 rows" "wine '$data' 10000"
bench_pair "grid on screen, 10,000 : 100 rows" --figure line --figure page --figure paint --figure bar --goal 1.0 \
    "10,000 rows" "wine '$paint' 10000" "100 rows" "wine '$paint' 100"
bench_summary
