#!/bin/sh
# Adding files: N clips dropped on the main window, from the drop to the N-th
# row of the list, against the encoder process's own probe of the same N
# files (one process started and greeted, then one probe after another, as
# the program's add-files thread does), in turn (bench/pair). Then 1,000
# files against 100: the time per file, which must not grow with the list.
#   bench/addfiles/run.sh [N...]     (after scripts/build; default 100 1000)
# Goal: 100 files at most 1.2 x the probe; per file at 1,000 at most 1.0 x
# that at 100. BENCH_RUNS sets the number of pairs (default 5).
# BENCH_BASE_DIST=FOLDER (the dist folder of another build, e.g. the tree
# before a change) adds the drop of this tree against the drop of that one,
# paired, for each N.
#   bench/addfiles/run.sh real
# Clips of real sizes instead: 17 files of 21-78 MB (phone-like H.264/AAC
# MP4, MPEG-2 transport stream recordings, a camcorder's H.264 M2TS,
# Matroska), about 820 MB in all,
# made once by ffmpeg under the build folder (bench-addfiles/real), each
# dropped from the page cache (bench/evict) before every run of either side.
# The drop of all of them on the main window, and the encoder process's own
# probe of them, each against ffprobe reading their headers
# (-show_format -show_streams, one file after another). What a file costs
# the program beyond its headers is what reading the sources at Add costs.
# Each at a first Add (the kept time lines, MOVALTO_TIMELINE_CACHE, removed
# before every run) and at a second (kept from the run before: the warm-up
# pair makes them); each line ends with what either side read from the disk.
# Goal: at most 1.2 x ffprobe. BENCH_BASE_DIST works here too (a first Add).
. "$(dirname -- "$0")/../common.sh"
sizes=${*:-100 1000}
real=""
if [ "$sizes" = real ]; then
    real=1
    sizes=""
fi
driver="$MOVALTO_BUILD/mingw/bench/addfiles/addfiles_bench_driver.exe"
[ -f "$driver" ] || { echo "run.sh: build the mingw tree first ($driver is missing)" >&2; exit 2; }
work="$MOVALTO_BUILD/bench-addfiles"
program="$work/program"
files="$work/files"
rm -rf "$program"
mkdir -p "$program/out" "$files"
cp -R "$MOVALTO_BUILD/dist/." "$program/"
printf '[General Setting]\r\nOutput Folder=%s\\\r\n' "$(bench_winpath "$program/out")" > "$program/Settings.ini"
base="$work/base"
rm -rf "$base"
if [ -n "${BENCH_BASE_DIST:-}" ]; then
    mkdir -p "$base/out"
    cp -R "$BENCH_BASE_DIST/." "$base/"
    printf '[General Setting]\r\nOutput Folder=%s\\\r\n' "$(bench_winpath "$base/out")" > "$base/Settings.ini"
fi

# One short clip (640x360 H.264 and AAC, 2 s) under 1,000 names.
clip="$work/clip.mp4"
if [ ! -f "$clip" ]; then
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=2" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" -c:v libx264 -preset veryfast \
        -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$clip"
fi
i=0
while [ $i -lt 1000 ]; do
    name=$(printf 'f%04d.mp4' $i)
    [ -f "$files/$name" ] || ln "$clip" "$files/$name"
    i=$((i + 1))
done

# Clips of real sizes, made once: each cut (stream copy) from a master of
# 40 s, so that the sizes differ while each master is encoded once. Noise
# over the test pattern keeps the encoders at their rates, as a camera's
# picture does. Phone-like: 1080p30 H.264 High at 16 Mbit/s, AAC 48 kHz,
# the index at the file's end (as phones write it), one turned a quarter.
# A broadcast recording: 1080i25 MPEG-2 at 15 Mbit/s in a transport stream
# with MPEG audio and a second track in AC-3. A download: 1080p24 H.264 with
# AC-3 5.1 and a subtitle track in Matroska. A camcorder's: 1080p25 H.264
# with AC-3 in a transport stream of 192-byte packets (M2TS).
realdir="$work/real"
make_real_clips() {
    masters="$work/real-masters"
    mkdir -p "$realdir" "$masters"
    noise="noise=alls=12:allf=t+u"
    made=""
    # NAME MASTER SECONDS [EXTRA...]
    while read -r name master length extra; do
        [ -f "$realdir/$name" ] && continue
        m="$masters/$master"
        if [ ! -f "$m" ]; then
            case "$master" in
                phone.mp4)
                    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=40,$noise" \
                        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=40" \
                        -c:v libx264 -preset veryfast -profile:v high -b:v 16M -maxrate 20M -bufsize 20M -g 30 \
                        -pix_fmt yuv420p -c:a aac -b:a 192k -ac 2 -shortest "$m.part.mp4" ;;
                recording.ts)
                    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=40,$noise" \
                        -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=40" \
                        -map 0:v -map 1:a -map 1:a -c:v mpeg2video -b:v 15M -maxrate 15M -bufsize 9781248 -g 12 \
                        -bf 2 -flags +ilme+ildct -top 1 -pix_fmt yuv420p -c:a:0 mp2 -b:a:0 256k -ac:a:0 2 \
                        -c:a:1 ac3 -b:a:1 448k -ac:a:1 2 -shortest -f mpegts "$m.part.ts" ;;
                camcorder.m2ts)
                    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=40,$noise" \
                        -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=40" \
                        -c:v libx264 -preset veryfast -b:v 16M -maxrate 18M -bufsize 18M -g 25 -pix_fmt yuv420p \
                        -c:a ac3 -b:a 256k -ac 2 -shortest -f mpegts -mpegts_m2ts_mode 1 "$m.part.m2ts" ;;
                download.mkv)
                    printf '1\n00:00:01,000 --> 00:00:04,000\nA line.\n\n2\n00:00:20,000 --> 00:00:23,000\nAnother.\n' \
                        > "$masters/download.srt"
                    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=24:duration=40,$noise" \
                        -f lavfi -i "sine=frequency=550:sample_rate=48000:duration=40" -i "$masters/download.srt" \
                        -map 0:v -map 1:a -map 2:s -c:v libx264 -preset veryfast -b:v 14M -maxrate 18M -bufsize 18M \
                        -pix_fmt yuv420p -c:a ac3 -b:a 448k -ac 6 -c:s srt "$m.part.mkv" ;;
            esac
            mv "$m.part.${master##*.}" "$m"
        fi
        # shellcheck disable=SC2086
        ffmpeg -nostdin -v error -y -i "$m" -map 0 -c copy -t "$length" $extra "$realdir/$name.part.${name##*.}"
        mv "$realdir/$name.part.${name##*.}" "$realdir/$name"
        made="$made $realdir/$name"
    done <<CLIPS
c01-phone.mp4 phone.mp4 10
c02-phone.mp4 phone.mp4 13
c03-recording.ts recording.ts 12
c04-phone.mp4 phone.mp4 16 -metadata:s:v:0 rotate=90
c05-download.mkv download.mkv 14
c06-phone.mp4 phone.mp4 19
c07-phone.mp4 phone.mp4 22
c08-recording.ts recording.ts 24
c09-phone.mp4 phone.mp4 25
c10-download.mkv download.mkv 27
c11-phone.mp4 phone.mp4 28
c12-phone.mp4 phone.mp4 32
c13-recording.ts recording.ts 38
c14-phone.mp4 phone.mp4 35
c15-download.mkv download.mkv 36
c16-phone.mp4 phone.mp4 38
c17-camcorder.m2ts camcorder.m2ts 20
CLIPS
    # Written out once, so that every run finds only clean pages to drop.
    # shellcheck disable=SC2086
    [ -z "$made" ] || sync $made
    rm -rf "$masters"
}
[ -n "$real" ] && make_real_clips

unset DISPLAY
bench_wine
# The probe side starts EncoderProxy.exe of the program folder.
export MOVALTO_DIST_DIR="$program"
p=$(bench_winpath "$program")
f=$(bench_winpath "$files")
# The program's log of one run is not the next one's.
clean="rm -rf '$program/Log' '$program'/out/* '$base/Log' '$base'/out/*"
b=$(bench_winpath "$base")

bench_machine
if [ -n "$real" ]; then
    evict="$BENCH_ROOT/bench/evict"
    r=$(bench_winpath "$realdir")
    headers="'$BENCH_ROOT/bench/timed' add sh -c 'for f in \"\$0\"/*; do
ffprobe -v error -show_format -show_streams \"\$f\" >/dev/null || exit 1; done' '$realdir'"
    echo "bench: $(ls "$realdir" | wc -l) clips, $(du -sm "$realdir" | cut -f1) MiB, from a cold page cache"
    # The time lines the encoders keep: a folder of the bench's own, emptied
    # for a first Add.
    kept="$work/timelines"
    MOVALTO_TIMELINE_CACHE=$(bench_winpath "$kept")
    export MOVALTO_TIMELINE_CACHE
    first="$clean; rm -rf '$kept'; '$evict' '$realdir'"
    second="$clean; '$evict' '$realdir'"
    bench_pair "real-size clips added, cold, a first Add" --wine --figure add --goal 1.2 --prepare "$first" \
        "Movalto drop" "wine '$driver' add '$p' '$r' all" "ffprobe headers" "$headers"
    bench_pair "real-size clips added, cold, a second Add" --wine --figure add --goal 1.2 --prepare "$second" \
        "Movalto drop" "wine '$driver' add '$p' '$r' all" "ffprobe headers" "$headers"
    bench_pair "real-size clips probed by the encoder process, cold, a first Add" --wine --figure add --goal 1.2 \
        --prepare "$first" "EncoderProxy probe" "wine '$driver' probe '$p' '$r' all" "ffprobe headers" "$headers"
    bench_pair "real-size clips probed by the encoder process, cold, a second Add" --wine --figure add --goal 1.2 \
        --prepare "$second" "EncoderProxy probe" "wine '$driver' probe '$p' '$r' all" "ffprobe headers" "$headers"
    if [ -n "${BENCH_BASE_DIST:-}" ]; then
        bench_pair "real-size clips added, cold, a first Add, this tree against $BENCH_BASE_DIST" --wine \
            --figure add --goal 1.0 --prepare "$first" \
            "this tree" "wine '$driver' add '$p' '$r' all" "base" "wine '$driver' add '$b' '$r' all"
    fi
    bench_summary
    exit 0
fi
for n in $sizes; do
    bench_pair "$n files added" --wine --figure add --goal 1.2 --prepare "$clean" \
        "Movalto drop" "wine '$driver' add '$p' '$f' $n" "EncoderProxy probe" "wine '$driver' probe '$p' '$f' $n"
done
if [ -n "${BENCH_BASE_DIST:-}" ]; then
    for n in $sizes; do
        bench_pair "$n files added, this tree against $BENCH_BASE_DIST" --wine --figure add --goal 1.0 \
            --prepare "$clean" "this tree" "wine '$driver' add '$p' '$f' $n" "base" "wine '$driver' add '$b' '$f' $n"
    done
fi
set -- $sizes
if [ $# -ge 2 ]; then
    bench_pair "per file, $2 against $1 files" --wine --figure per_file --goal 1.0 --prepare "$clean" \
        "Movalto $2" "wine '$driver' add '$p' '$f' $2" "Movalto $1" "wine '$driver' add '$p' '$f' $1"
fi
bench_summary
