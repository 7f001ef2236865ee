#!/bin/sh
# Makes a small DVD-Video folder for the burning tests: two title sets (4 s
# PAL 4:3, 7 s PAL 16:9, chapters every 2 s) from ffmpeg's DVD muxer,
# authored by our own engine's driver (a native build). Cached: nothing is
# done when it is already there.
#   make_dvd_fixture.sh <out> <author_driver>  ->  <out>/dvd/VIDEO_TS, <out>/dvd/AUDIO_TS
set -eu
out="$1"
driver="$2"
[ -x "$driver" ] || { echo "make_dvd_fixture: no authoring driver at $driver (build the native tree)" >&2; exit 1; }
stamp="$out/.dvd-fixture-v2"
[ -f "$stamp" ] && exit 0
rm -rf "$out/dvd" "$out/src"
mkdir -p "$out/src"
cd "$out/src"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=720x576:rate=25 \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -ac 2 -t 4 \
    -target pal-dvd -aspect 4:3 -b:v 1500k a.mpg
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=720x576:rate=25 \
    -f lavfi -i sine=frequency=660:sample_rate=48000 -ac 2 -t 7 \
    -target pal-dvd -aspect 16:9 -b:v 1500k b.mpg
"$driver" -o ../dvd -c 2 a.mpg@4 -T b.mpg@7 2>author.log || true
mkdir -p ../dvd/AUDIO_TS
[ -f ../dvd/VIDEO_TS/VIDEO_TS.IFO ] && [ -f ../dvd/VIDEO_TS/VTS_02_1.VOB ] || {
    echo "make_dvd_fixture: the authoring driver made no DVD folder" >&2
    cat author.log >&2
    exit 1
}
touch "$stamp"
