#!/bin/sh
# Fragmented MP4s with damaged headers, this tree against another build
# (BENCH_BASE_DIST, the dist folder of e.g. the tree before a change), paired
# (bench/pair): each file's probe by the encoder process (figure add, as the
# program's Add does), and its conversion to the first progress (figure
# first_progress) and to its end. The files, made once by ffmpeg under the
# build folder (bench-fragments):
#   damaged_200.mp4, damaged_400.mp4  8.8 MB, 400 fragments of 0.08 s, the
#                   lengths of 200 or of all 400 media boxes damaged (one byte
#                   each, leading into the box's own frames)
#   every_frame.mp4 a fragment a frame (60 s at 25 fps), the frame count of one
#                   run damaged (67 million)
#   two_bytes.mp4   4 s whose picture's time scale has two bytes damaged
#                   (12800 read as 513: its frames last 100 s)
# Goal: no slower than the base (<= 1.0). Time lines are not kept between runs.
# BENCH_FRAGMENT_FILES names other MP4s to measure instead (paths, space-separated).
#   BENCH_BASE_DIST=FOLDER bench/fragments/run.sh
. "$(dirname -- "$0")/../common.sh"
[ -n "${BENCH_BASE_DIST:-}" ] || { echo "run.sh: set BENCH_BASE_DIST to the dist folder of the build to compare" >&2; exit 2; }
probe="$MOVALTO_BUILD/mingw/bench/addfiles/addfiles_bench_driver.exe"
convert="$MOVALTO_BUILD/mingw/bench/encoder/encoder_bench_driver.exe"
for d in "$probe" "$convert"; do
    [ -f "$d" ] || { echo "run.sh: build the mingw tree first ($d is missing)" >&2; exit 2; }
done
work="$MOVALTO_BUILD/bench-fragments"
mkdir -p "$work/files" "$work/out"
live="-movflags frag_keyframe+empty_moov+default_base_moof"
made="$work/files/.made"
if [ ! -f "$made" ]; then
    ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=32 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=32 -c:v libx264 -preset veryfast -b:v 2000k \
        -g 2 -sc_threshold 0 -c:a aac -ac 2 $live "$work/base.mp4"
    ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=60 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=60 -c:v libx264 -preset veryfast -g 25 \
        -c:a aac -ac 2 -movflags frag_every_frame+empty_moov+default_base_moof "$work/every.mp4"
    ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 \
        -f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -preset veryfast -g 25 \
        -c:a aac -ac 2 $live "$work/short.mp4"
    python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
def boxes(d):
    at = 0
    while at + 8 <= len(d):
        size, kind = struct.unpack(">I4s", d[at:at + 8])
        yield kind, at, size
        at += size
d = open(f"{work}/base.mp4", "rb").read()
media = [at for kind, at, _ in boxes(d) if kind == b"mdat"]
for n in (200, 400):
    e = bytearray(d)
    for k in range(n):
        m = media[k * len(media) // n]
        e[m + 3] = (e[m + 3] + 0x11) & 0xFF
    open(f"{work}/files/damaged_{n}.mp4", "wb").write(e)
d = bytearray(open(f"{work}/every.mp4", "rb").read())
moofs = [(at, size) for kind, at, size in boxes(d) if kind == b"moof"]
at, size = moofs[len(moofs) // 2]
trun = d.find(b"trun", at, at + size)
d[trun + 8] = 0x04
open(f"{work}/files/every_frame.mp4", "wb").write(d)
d = bytearray(open(f"{work}/short.mp4", "rb").read())
mdhd = d.find(b"mdhd") + 4 + 12
assert struct.unpack(">I", d[mdhd:mdhd + 4])[0] == 12800
d[mdhd + 2:mdhd + 4] = b"\x02\x01"
open(f"{work}/files/two_bytes.mp4", "wb").write(d)
PY
    rm -f "$work/base.mp4" "$work/every.mp4" "$work/short.mp4"
    touch "$made"
fi
unset DISPLAY
bench_wine
export MOVALTO_TIMELINE_CACHE=none
# Each side's encoder alone in a folder: the drivers read the program's own
# files (languages, profiles) where a full program folder has them.
this="$work/this"
base="$work/base"
rm -rf "$this" "$base"
mkdir -p "$this" "$base"
cp "$MOVALTO_BUILD/dist/EncoderProxy.exe" "$this/"
cp "$BENCH_BASE_DIST/EncoderProxy.exe" "$base/"
files="${BENCH_FRAGMENT_FILES:-}"
[ -n "$files" ] || files=$(for f in damaged_200 damaged_400 every_frame two_bytes; do echo "$work/files/$f.mp4"; done)
for file in $files; do
    f=$(basename "$file" .mp4)
    one="$work/one/$f"
    mkdir -p "$one"
    cp "$file" "$one/"
    w=$(bench_winpath "$one")
    bench_pair "$f.mp4 probed, this tree against the base" --wine --figure add --goal 1.0 \
        "this tree" "MOVALTO_DIST_DIR='$this' wine '$probe' probe '$(bench_winpath "$this")' '$w' all" \
        "base" "MOVALTO_DIST_DIR='$base' wine '$probe' probe '$(bench_winpath "$base")' '$w' all"
    src=$(bench_winpath "$file")
    out=$(bench_winpath "$work/out/$f.mp4")
    bench_pair "$f.mp4 converted, this tree against the base" --wine --figure first_progress --figure convert \
        --goal 1.0 --prepare "rm -f '$work/out/$f.mp4'" \
        "this tree" "MOVALTO_DIST_DIR='$this' wine '$convert' 2 '$src' '$out'" \
        "base" "MOVALTO_DIST_DIR='$base' wine '$convert' 2 '$src' '$out'"
done
bench_summary
