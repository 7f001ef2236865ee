#!/bin/sh
# Makes a small DVD-Video folder for the burning tests: two title sets (4 s
# PAL 4:3 with chapters every 2 s, 7 s PAL 16:9) from ffmpeg's DVD muxer,
# authored with dvdauthor. Cached: nothing is done when it is already there.
#   make_dvd_fixture.sh <out>      ->  <out>/dvd/VIDEO_TS, <out>/dvd/AUDIO_TS
set -eu
out="$1"
stamp="$out/.dvd-fixture-v1"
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
export VIDEO_FORMAT=PAL
dvdauthor -o ../dvd -t -c 0,2 a.mpg 2>dvdauthor.log
dvdauthor -o ../dvd -t b.mpg 2>>dvdauthor.log
dvdauthor -o ../dvd -T 2>>dvdauthor.log
mkdir -p ../dvd/AUDIO_TS
[ -f ../dvd/VIDEO_TS/VIDEO_TS.IFO ] && [ -f ../dvd/VIDEO_TS/VTS_02_1.VOB ] || {
    echo "make_dvd_fixture: dvdauthor made no DVD folder" >&2
    cat dvdauthor.log >&2
    exit 1
}
touch "$stamp"
