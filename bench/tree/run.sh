#!/bin/sh
# Tree control benchmark: 10,000 items against 1,000 in one run each
# (inserted, expanded, sorted, collapsed). Linear growth gives 10; the goal
# is at most 14.
#   bench/tree/run.sh    (after scripts/build mingw; BENCH_RUNS pairs, default 5)
. "$(dirname -- "$0")/../common.sh"
driver="$MOVALTO_BUILD/mingw/bench/tree/treebench.exe"
[ -f "$driver" ] || { echo "run.sh: build the mingw tree first (treebench.exe missing)" >&2; exit 2; }
bench_wine
bench_machine
bench_pair "tree control, 10,000 : 1,000 items" --figure total --figure insert --figure expand --figure sort \
    --figure collapse --goal 14 \
    "10,000 items" "wine '$driver' 10000" "1,000 items" "wine '$driver' 1000"
bench_summary
