#!/bin/sh
# Grid benchmarks, each size against another in turn (bench/pair):
#   data paths - appending rows, random row access and sorting at 100,000
#                rows against 10,000 (linear growth gives 10, constant 1)
#   on screen  - one full paint, scrolling a page and scrolling one row at
#                10,000 rows against 100 (no growth with the rows gives 1)
#   bench/grid/run.sh    (after scripts/build mingw; BENCH_RUNS pairs, default 5)
. "$(dirname -- "$0")/../common.sh"
data="$MOVALTO_BUILD/mingw/bench/grid/gridbench.exe"
paint="$MOVALTO_BUILD/mingw/bench/grid/gridpaintbench.exe"
[ -f "$data" ] && [ -f "$paint" ] || { echo "run.sh: build the mingw tree first (gridbench.exe missing)" >&2; exit 2; }
bench_wine
bench_machine
bench_pair "grid data paths, 100,000 : 10,000 rows" --figure access --figure sort --figure append --goal 1.0 \
    "100,000 rows" "wine '$data' 100000" "10,000 rows" "wine '$data' 10000"
bench_pair "grid on screen, 10,000 : 100 rows" --figure line --figure page --figure paint --goal 1.0 \
    "10,000 rows" "wine '$paint' 10000" "100 rows" "wine '$paint' 100"
bench_summary
