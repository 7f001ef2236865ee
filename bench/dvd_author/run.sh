#!/bin/sh
# DVD authoring benchmark: the same ~1 GB program stream authored by our
# driver against copies of it (the engine reads and writes every byte), in
# turn (bench/pair):
#   cat       a user-space copy (the floor for a program that reads and writes)
#   dd bs=1M  the copy the figures were first given against
#   run.sh [NATIVE_TREE]      (default $MOVALTO_BUILD/native)
# Goal: at most 1.2 x the copy. BENCH_RUNS sets the number of pairs (default 5).
. "$(dirname -- "$0")/../common.sh"
tree=${1:-$MOVALTO_BUILD/native}
driver=$(find "$tree" -name author_driver -type f | head -n 1)
[ -x "$driver" ] || { echo "bench: author_driver not built in $tree" >&2; exit 2; }
for tool in ffmpeg ffprobe python3; do
    command -v $tool >/dev/null || { echo "bench: $tool missing (scripts/setup)" >&2; exit 2; }
done

cache="$MOVALTO_BUILD/bench-media"
work="$MOVALTO_BUILD/bench-dvd-author"
mkdir -p "$cache" "$work"
input="$cache/dvd_1g.mpg"

if [ ! -s "$input" ]; then
    # One minute at a constant 8 Mbit/s, then the minute repeated by a stream
    # copy until the file passes 1 GiB; the DVD muxer keeps the clock running
    # and writes a navigation pack per GOP.
    # The muxer's buffer notes go to a log; a failure still shows them.
    base="$cache/dvd_base.mpg"
    log="$cache/make_input.log"
    echo "bench: making the ~1 GB input (once; kept in $cache)"
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=720x576:rate=25,noise=alls=12:allf=t" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 60 -ac 2 -target pal-dvd -aspect 16:9 \
        -b:v 8000k -minrate 8000k -maxrate 8000k -bufsize 1835k -f dvd "$base.tmp" 2>"$log" ||
        { cat "$log" >&2; exit 1; }
    mv "$base.tmp" "$base"
    size=$(stat -c %s "$base")
    copies=$(( (1073741824 + size - 1) / size ))
    list="$cache/dvd_list.txt"
    : > "$list"
    i=0
    while [ $i -lt $copies ]; do echo "file '$base'" >> "$list"; i=$((i + 1)); done
    ffmpeg -nostdin -v error -y -f concat -safe 0 -i "$list" -c copy -f dvd "$input.tmp" 2>"$log" ||
        { cat "$log" >&2; exit 1; }
    mv "$input.tmp" "$input"
    rm -f "$base" "$list" "$log"
fi
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$input" | cut -d. -f1)
echo "bench: input $input, $(stat -c %s "$input") bytes, $seconds s"
bench_machine

ours="$work/ours" copy="$work/copy"
prepare="rm -rf '$ours' '$copy'; mkdir -p '$copy'"
author="'$driver' -o '$ours' -c 300 '$input@$seconds'"
bench_pair "authoring against dd bs=1M" --prepare "$prepare" --goal 1.2 \
    author_driver "$author" "dd bs=1M" "dd if='$input' of='$copy/copy.vob' bs=1M status=none"
bench_pair "authoring against cat" --prepare "$prepare" --goal 1.2 \
    author_driver "$author" cat "cat '$input' > '$copy/copy.vob'"
rm -rf "$ours" "$copy"
bench_summary
