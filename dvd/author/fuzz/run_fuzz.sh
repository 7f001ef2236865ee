#!/bin/sh
# Bounded fuzz run: seeds are the first sectors of the test media (with a
# control byte in front: one title; two titles in one set; two sets with a
# continuation file; small VOB parts), the run count ends it, or a cap of
# seconds (FUZZ_CAP_SECONDS, 400) on a machine too busy to reach the count in
# time: a smoke run must not fail by taking longer. A fifth argument of
# seconds ends it by time alone (for long runs outside the tests).
#   run_fuzz.sh FUZZER MEDIA_DIR CORPUS_DIR RUNS [SECONDS]
set -eu
fuzzer=$1 media=$2 corpus=$3 runs=$4 seconds=${5:-0}
seeds="$corpus/seeds"
# The authored folders go to a scratch folder in memory where there is one.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
DVDAUTHOR_FUZZ_SCRATCH=$(mktemp -d "$shm/dvdauthor-fuzz.XXXXXX")
export DVDAUTHOR_FUZZ_SCRATCH
trap 'rm -rf "$DVDAUTHOR_FUZZ_SCRATCH"' EXIT
mkdir -p "$seeds"
for f in "$media"/*.mpg; do
    name=$(basename "$f" .mpg)
    for c in 0 3 49 64; do
        out="$seeds/$name-$c"
        [ -s "$out" ] && continue
        { printf "\\$(printf '%03o' "$c")"; head -c 163840 "$f"; } > "$out.tmp" && mv "$out.tmp" "$out"
    done
done
# -runs=-1 is no count: the time alone ends the run.
count="-runs=$runs" limit="-max_total_time=${FUZZ_CAP_SECONDS:-400}"
[ "$seconds" -gt 0 ] && count="-runs=-1" limit="-max_total_time=$seconds"
if "$fuzzer" -help=1 >/dev/null 2>&1; then
    # libFuzzer: inputs it finds go to a fresh folder, so every run does the
    # same amount of work; a crashing input is kept in the corpus folder.
    found=$(mktemp -d "$corpus/found.XXXXXX")
    status=0
    "$fuzzer" "$count" "$limit" -seed=1 -max_len=200000 -rss_limit_mb=2048 -artifact_prefix="$corpus/" \
        "$found" "$seeds" || status=$?
    rm -rf "$found"
    exit $status
fi
"$fuzzer" "$count" "$limit" "$seeds"/*
