#!/bin/sh
# HTML drawer benchmark: one run without a break character, 4 times the
# length against 1 time, wrapped at 212 pixels (a tip's width) and at 1
# pixel (a character a line). Laying out a run in linear time gives 4; the
# goal is at most 5. With BENCH_BASE_BUILD (another build folder with this
# driver), a tip of 300 characters of words at 212 pixels against that build:
# the common path, goal at most 1.0.
#   bench/htmlrun/run.sh    (after scripts/build mingw; BENCH_RUNS pairs, default 5)
. "$(dirname -- "$0")/../common.sh"
driver="$MOVALTO_BUILD/mingw/bench/htmlrun/htmlrunbench.exe"
[ -f "$driver" ] || { echo "run.sh: build the mingw tree first (htmlrunbench.exe missing)" >&2; exit 2; }
bench_wine
bench_machine
bench_pair "one run at 212 px, 32,000 : 8,000 characters" --figure total --figure measure --figure draw --goal 5 \
    "32,000 characters" "wine '$driver' 32000 212" "8,000 characters" "wine '$driver' 8000 212"
bench_pair "one run at 1 px, 8,000 : 2,000 characters" --figure total --figure measure --figure draw --goal 5 \
    "8,000 characters" "wine '$driver' 8000 1" "2,000 characters" "wine '$driver' 2000 1"
if [ -n "${BENCH_BASE_BUILD:-}" ]; then
    base="$BENCH_BASE_BUILD/mingw/bench/htmlrun/htmlrunbench.exe"
    [ -f "$base" ] || { echo "run.sh: no driver in $BENCH_BASE_BUILD" >&2; exit 2; }
    bench_pair "300 characters of words at 212 px, this build : the base" --figure total --figure measure \
        --figure draw --goal 1.0 "this build" "wine '$driver' 300 212 words" "base" "wine '$base' 300 212 words"
fi
bench_summary
