#!/bin/sh
# Start of a DVD run against an MP4 run: the time from a click on Start to the
# log's "Start Convert Process" (Start's checks done, the run under way), one
# short clip listed, the DVD profile against the MP4 one (bench/pair, A and B
# in turn). The DVD's checks look at its folder for the files of an earlier
# DVD; the rest is what both starts do.
# With BENCH_BASE_DIST=FOLDER (the dist folder of another build, e.g. the tree
# before a change) that build's DVD start is paired with its MP4 start, and
# with this build's DVD start.
#   bench/dvdstart/run.sh       (after scripts/build mingw; BENCH_RUNS pairs, default 5)
# Goal: a DVD start within 2 x an MP4 start: its check of the folder lets the
# window paint its look of a start under way (the MP4 start paints it after
# the line), and it makes, writes in and lists the DVD folder.
. "$(dirname -- "$0")/../common.sh"
driver="$MOVALTO_BUILD/mingw/bench/dvdstart/dvdstart_driver.exe"
[ -f "$driver" ] || { echo "run.sh: build the mingw tree first ($driver is missing)" >&2; exit 2; }
work="$MOVALTO_BUILD/bench-dvdstart"
mkdir -p "$work"
clip="$work/clip.mp4"
if [ ! -f "$clip" ]; then
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=2" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" -c:v libx264 -preset veryfast \
        -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$clip"
fi

# A program folder of a dist with its own output folder and profile.
program_folder() {
    rm -rf "$2"
    mkdir -p "$2/out"
    cp -R "$1/." "$2/"
    printf '[General Setting]\r\nOutput Folder=%s\\\r\n[Output Setting]\r\nMultiTask=1\r\nProfiles Index=%s\r\n' \
        "$(bench_winpath "$2/out")" "$3" > "$2/Settings.ini"
}
program_folder "$MOVALTO_BUILD/dist" "$work/dvd" 10
program_folder "$MOVALTO_BUILD/dist" "$work/mp4" 32
if [ -n "${BENCH_BASE_DIST:-}" ]; then
    program_folder "$BENCH_BASE_DIST" "$work/base" 10
    program_folder "$BENCH_BASE_DIST" "$work/base_mp4" 32
fi

unset DISPLAY
bench_wine
f=$(bench_winpath "$clip")
# Each run starts from an empty output folder and log.
clean="rm -rf '$work'/*/Log '$work'/*/out/*"
run() { printf "wine '%s' '%s' '%s'" "$driver" "$(bench_winpath "$work/$1")" "$f"; }

bench_machine
bench_pair "Start to the run under way, DVD : MP4" --wine --figure start --goal 2 --prepare "$clean" \
    "DVD" "$(run dvd)" "MP4" "$(run mp4)"
if [ -n "${BENCH_BASE_DIST:-}" ]; then
    bench_pair "Start to the run under way, the base, DVD : MP4" --wine --figure start --goal 2 \
        --prepare "$clean" "base DVD" "$(run base)" "base MP4" "$(run base_mp4)"
    bench_pair "Start to the run under way, DVD, this build : the base" --wine --figure start --goal 1.0 \
        --prepare "$clean" "this build" "$(run dvd)" "base" "$(run base)"
fi
bench_summary
