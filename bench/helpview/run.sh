#!/bin/sh
# Help window benchmark: a page of ordinary words shown in the program's own
# help window, 256 K characters against 64 K (a layout whose cost grows with
# the page's length gives 4; the goal is at most 5), a page of one word of
# 200,000 "&" against one of words as long, and a page of 20,000 paragraphs of
# one letter each against one of 5,000 (again 4 for a cost that grows with
# the length; the goal at most 5). The goal of each page: shown within a
# second on a quiet machine (the figures as they come, in seconds).
# With BENCH_BASE_BUILD (another build folder with this driver), a page of
# 8 K characters of words and one of 2,000 paragraphs (BENCH_BASE_PARAGRAPHS
# sets another count) against that build; HELPVIEW_ONLY_BASE=1 runs these alone.
#   bench/helpview/run.sh    (after scripts/build mingw; BENCH_RUNS pairs, default 5)
. "$(dirname -- "$0")/../common.sh"
driver="$MOVALTO_BUILD/mingw/bench/helpview/helpviewbench.exe"
[ -f "$driver" ] || { echo "run.sh: build the mingw tree first (helpviewbench.exe missing)" >&2; exit 2; }
bench_wine
bench_machine
[ -n "${HELPVIEW_ONLY_BASE:-}" ] || {
    bench_pair "a page of words, 256 K : 64 K characters" --figure layout --goal 5 \
        "256 K characters" "wine '$driver' 262144 words" "64 K characters" "wine '$driver' 65536 words"
    bench_pair "200,000 \"&\" in one word : 200,000 characters of words" --figure layout --goal 2 \
        "one word" "wine '$driver' 200000 amps" "words" "wine '$driver' 200000 words"
    bench_pair "20,000 paragraphs : 5,000 paragraphs" --figure layout --goal 5 \
        "20,000" "wine '$driver' 20000 paragraphs" "5,000" "wine '$driver' 5000 paragraphs"
}
if [ -n "${BENCH_BASE_BUILD:-}" ]; then
    base="$BENCH_BASE_BUILD/mingw/bench/helpview/helpviewbench.exe"
    [ -f "$base" ] || { echo "run.sh: no driver in $BENCH_BASE_BUILD" >&2; exit 2; }
    bench_pair "8 K characters of words, this build : the base" --figure layout --goal 1.0 \
        "this build" "wine '$driver' 8192 words" "base" "wine '$base' 8192 words"
    n=${BENCH_BASE_PARAGRAPHS:-2000}
    bench_pair "$n paragraphs, this build : the base" --figure layout --goal 1.0 \
        "this build" "wine '$driver' $n paragraphs" "base" "wine '$base' $n paragraphs"
fi
bench_summary
