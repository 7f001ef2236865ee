#!/bin/sh
# A 4K clip at its own size: one 3840x2160 HEVC 10-bit clip with AAC sound
# converted through EncoderProxy in the MP4 H.264 profile at its "Original"
# size (the profile's defaults, as the program sends them: the driver's
# --original) against ffmpeg doing the same job (libx264 veryfast at the same
# size, 1,000 kbit/s, the frame rate kept, the pictures taken to 8 bits; AAC
# 128 kbit/s 44.1 kHz stereo), in turn (bench/pair): wall time, CPU time and
# the peak resident memory of one process.
#   bench/encoder/original.sh [SECONDS [THREADS]]   (after scripts/build; defaults 16 and the
#                                                    program's own: a thread per processor, at most 8)
# Goal: the wall time at most 1.02 x ffmpeg (as for one clip in run.sh), and the encoder's peak memory
# under ffmpeg's and flat with the clip's length (run it at 4 and at 16
# seconds: the peak is the same). BENCH_RUNS sets the number of pairs
# (default 5). Measure it on a quiet machine: 4K pictures take every core.
. "$(dirname -- "$0")/../common.sh"
seconds=${1:-16}
processors=$(nproc)
threads=${2:-$((processors < 8 ? processors : 8))}
width=3840
height=2160
work="$MOVALTO_BUILD/bench-encoder"
driver="$MOVALTO_BUILD/mingw/bench/encoder/encoder_bench_driver.exe"
[ -f "$driver" ] || { echo "original.sh: build the mingw tree first ($driver is missing)" >&2; exit 2; }
mkdir -p "$work/clips" "$work/out"

# The clip, made once: HEVC Main 10 as phones record it (BT.709, 30 fps), at
# a camera's rate, with AAC sound.
clip="$work/clips/uhd-hevc10-$seconds.mp4"
if [ ! -f "$clip" ]; then
    echo "bench: making the ${seconds} s 4K clip (once)"
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=${width}x$height:rate=30:duration=$seconds" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
        -c:v libx265 -preset ultrafast -b:v 40M -pix_fmt yuv420p10le -tag:v hvc1 -x265-params log-level=error \
        -color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range tv \
        -c:a aac -b:a 192k -ac 2 -shortest "$clip.part.mp4"
    mv "$clip.part.mp4" "$clip"
fi

unset DISPLAY
# As in run.sh: Wine's desktop process stays up between the runs.
bench_wine_session "$driver" --hold
: "${MOVALTO_DIST_DIR:=$MOVALTO_BUILD/dist}"
export MOVALTO_DIST_DIR

# The same work both ways, each decoding, filtering and encoding on the same
# threads (the encoder process's task runs all three on its thread count).
encoder="wine '$driver' --original ${width}x$height $threads '$(bench_winpath "$clip")' \
'$(bench_winpath "$work/out/proxy-uhd.mp4")'"
peer="ffmpeg -nostdin -v error -y -threads $threads -i '$clip' -vf format=yuv420p -c:v libx264 -preset veryfast \
-b:v 1000k -threads $threads -c:a aac -b:a 128k -ar 44100 -ac 2 '$work/out/ffmpeg-uhd.mp4'"

bench_machine
# An untimed run of each side, which also warms the caches: both made the
# same kind of file (H.264 in 8 bits at the clip's size and rate).
rm -f "$work"/out/*uhd*
sh -c "$encoder" >/dev/null
sh -c "$peer"
for out in "$work/out/proxy-uhd.mp4" "$work/out/ffmpeg-uhd.mp4"; do
    printf 'bench: %s: %s\n' "${out##*/}" "$(ffprobe -v error -select_streams v:0 \
        -show_entries stream=codec_name,width,height,pix_fmt,avg_frame_rate -of csv=p=0 "$out")"
done
# Timed as run.sh times its clips: ours from the pool's start (the program
# pays no start of Wine for a run), the peer's wall time; both wall times,
# CPU times and peaks are printed beside.
timed="$BENCH_ROOT/bench/timed"
bench_pair "1 x $seconds s 4K HEVC 10-bit clip at its own size ($threads threads)" --wine --figure convert \
    --figure cpu --figure cpu_run --goal 1.02 --prepare "rm -f '$work'/out/*uhd*" \
    "EncoderProxy" "$encoder" "ffmpeg" "'$timed' convert $peer"
bench_summary
