#!/bin/sh
# Conversion benchmark: N clips converted through N EncoderProxy processes (the
# PE driver starts them through the program's own pool, as a conversion run
# does) against the same ffmpeg jobs run directly in parallel with the same
# settings, in turn (bench/pair).
# The encoder side's CPU time counts its Wine processes and the Wine server.
#   bench/encoder/run.sh [N] [SECONDS]     (after scripts/build; defaults 4 and 60)
# Goal: at most 1.0 x ffmpeg (1.5 x for clips of a second, where starting the
# processes weighs most). BENCH_RUNS sets the number of pairs (default 5).
. "$(dirname -- "$0")/../common.sh"
clips=${1:-4}
seconds=${2:-60}
threads=2
work="$MOVALTO_BUILD/bench-encoder"
driver="$MOVALTO_BUILD/mingw/bench/encoder/encoder_bench_driver.exe"
[ -f "$driver" ] || { echo "run.sh: build the mingw tree first ($driver is missing)" >&2; exit 2; }
mkdir -p "$work/clips" "$work/out"

# Clips, made once: 720p H.264 with AAC sound, each with its own pattern.
i=0
while [ $i -lt "$clips" ]; do
    clip="$work/clips/clip$i-$seconds.mp4"
    if [ ! -f "$clip" ]; then
        ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$seconds" \
            -f lavfi -i "sine=frequency=$((300 + 100 * i)):sample_rate=48000:duration=$seconds" \
            -vf "hue=h=$((i * 40))" -c:v libx264 -preset veryfast -b:v 4M -pix_fmt yuv420p \
            -c:a aac -b:a 192k -ac 2 -shortest "$clip"
    fi
    i=$((i + 1))
done

unset DISPLAY
bench_wine
export MOVALTO_DIST_DIR="$MOVALTO_BUILD/dist"

# The same work both ways: decode, scale to 854x480 (bicubic), 25 fps, H.264
# (libx264 veryfast, 1,500 kbit/s), AAC 128 kbit/s 44.1 kHz stereo, MP4.
encoder_args=""
ffmpeg_jobs=""
i=0
while [ $i -lt "$clips" ]; do
    clip="$work/clips/clip$i-$seconds.mp4"
    encoder_args="$encoder_args '$(bench_winpath "$clip")' '$(bench_winpath "$work/out/proxy$i.mp4")'"
    ffmpeg_jobs="$ffmpeg_jobs ffmpeg -nostdin -v error -y -threads 0 -i '$clip' \
-vf scale=w=854:h=480:flags=bicubic,setsar=1,fps=25 -c:v libx264 -preset veryfast -b:v 1500k -threads $threads \
-c:a aac -b:a 128k -ar 44100 -ac 2 '$work/out/ffmpeg$i.mp4' &"
    i=$((i + 1))
done
goal=1.0
[ "$seconds" -le 1 ] && goal=1.5
bench_machine
bench_pair "$clips x $seconds s clips" --wine --goal "$goal" --prepare "rm -f '$work'/out/*" \
    "EncoderProxy x$clips" "wine '$driver' $threads $encoder_args" "ffmpeg x$clips" "$ffmpeg_jobs wait"
bench_summary
