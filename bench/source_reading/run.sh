#!/bin/sh
# The program's own reading of a source at a task's end, on a transport stream
# of just under 1 GiB (the most it reads whole) made of recordings joined with
# their clock jumping: every packet is read and every stamp judged. Against a
# user-space copy of the same file to nowhere (dd bs=1M), in turn (bench/pair):
#   warm  the file in the page cache: what the reading costs beside reading
#   cold  the file dropped from the page cache before every run (bench/evict)
#   run.sh [NATIVE_TREE]      (default $MOVALTO_BUILD/native)
#   BENCH_BASE_DRIVER=PATH run.sh   also this tree's reading against another
#                                   build of the driver (the tree before)
# Goal: at most 1.2 x the copy. BENCH_RUNS sets the number of pairs (default 5).
. "$(dirname -- "$0")/../common.sh"
tree=${1:-$MOVALTO_BUILD/native}
driver=$(find "$tree" -name source_reading_driver -type f | head -n 1)
[ -x "$driver" ] || { echo "bench: source_reading_driver not built in $tree" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "bench: ffmpeg missing (scripts/setup)" >&2; exit 2; }

cache="$MOVALTO_BUILD/bench-media"
mkdir -p "$cache"
input="$cache/joined_1g.ts"
if [ ! -s "$input" ]; then
    # 200 s of 720x576 H.264 at 12 Mbit/s with AAC, copied three
    # times, each copy's clock 12 s past the end of the one before.
    echo "bench: making the ~1 GB input (once; kept in $cache)"
    part="$cache/joined_part.ts"
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25,noise=alls=12:allf=t" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 200 -c:v libx264 -preset ultrafast \
        -b:v 12M -minrate 12M -maxrate 12M -bufsize 4M -c:a aac -f mpegts "$part"
    : > "$input.tmp"
    for offset in 0 212 424; do
        ffmpeg -nostdin -v error -y -i "$part" -c copy -output_ts_offset $offset -f mpegts "$part.$offset"
        cat "$part.$offset" >> "$input.tmp"
        rm -f "$part.$offset"
    done
    rm -f "$part"
    mv "$input.tmp" "$input"
    sync "$input"
fi
[ "$(stat -c %s "$input")" -le 1073741824 ] || { echo "bench: $input is past the 1 GiB read whole" >&2; exit 2; }
echo "bench: input $input, $(stat -c %s "$input") bytes; $("$driver" "$input")"
bench_machine

evict="$BENCH_ROOT/bench/evict"
bench_pair "the program's reading, warm, against dd bs=1M" --goal 1.2 \
    "program reads" "'$driver' '$input'" "dd bs=1M" "dd if='$input' of=/dev/null bs=1M status=none"
bench_pair "the program's reading, cold, against dd bs=1M" --goal 1.2 --prepare "'$evict' '$input'" \
    "program reads" "'$driver' '$input'" "dd bs=1M" "dd if='$input' of=/dev/null bs=1M status=none"
if [ -n "${BENCH_BASE_DRIVER:-}" ]; then
    echo "bench: the other driver reads $("$BENCH_BASE_DRIVER" "$input")"
    bench_pair "the program's reading, warm, against another build" \
        "this tree" "'$driver' '$input'" "other build" "'$BENCH_BASE_DRIVER' '$input'"
fi
bench_summary
