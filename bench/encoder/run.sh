#!/bin/sh
# Conversion benchmark: N clips converted through N EncoderProxy processes (the
# PE driver starts them through the program's own pool, as a conversion run
# does) against the same ffmpeg jobs run directly in parallel with the same
# settings, in turn (bench/pair).
# The encoder side's CPU time counts its Wine processes and the Wine server.
#   bench/encoder/run.sh [N] [SECONDS]     (after scripts/build; defaults 4 and 60)
# Goal: at most 1.0 x ffmpeg (1.5 x for clips of a second, where starting the
# processes weighs most; 1.02 x for one clip). BENCH_RUNS sets the number of
# pairs (default 5).
# With one clip the outputs' SSIM against the source is printed (ffmpeg's ssim
# filter, each output scaled back to the source's size), and the clip is also
# converted by HandBrakeCLI at equal SSIM (within 0.001 of ours; goal at most
# 1.0 x); without HandBrakeCLI that comparison is skipped with a line saying so.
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
# The program runs beside its conversions: Wine's desktop process is up
# before a run and stays after it, rather than starting and ending with each.
bench_wine_session
: "${MOVALTO_DIST_DIR:=$MOVALTO_BUILD/dist}"
export MOVALTO_DIST_DIR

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
[ "$clips" -eq 1 ] && [ "$seconds" -gt 1 ] && goal=1.02

# HandBrakeCLI with the same x264 preset, scaler size, frame rate and sound,
# no crop and no filters; its average bit rate (kbit/s) is the one setting
# chosen so that its SSIM comes within 0.001 of ours (HANDBRAKE_VB overrides).
handbrake_vb=${HANDBRAKE_VB:-1500}
handbrake_job() {
    echo "HandBrakeCLI -i '$1' -o '$2' -f av_mp4 -e x264 --encoder-preset veryfast -b $handbrake_vb \
-x threads=$threads -w 854 -l 480 --non-anamorphic --crop 0:0:0:0 -r 25 --cfr --no-comb-detect --no-deinterlace \
--no-decomb --no-detelecine --no-hqdn3d --no-nlmeans --no-chroma-smooth --no-unsharp --no-lapsharp --no-deblock \
-E av_aac -B 128 -R 44.1 -6 stereo >/dev/null 2>&1"
}

# SSIM (all planes) of an output against its source, the output scaled back
# to the source's size.
ssim() {
    ffmpeg -nostdin -hide_banner -i "$1" -i "$2" -lavfi \
        "[0:v]setpts=PTS-STARTPTS[o];[1:v]setpts=PTS-STARTPTS[s];[o][s]scale2ref=flags=bicubic[os][sr];[os][sr]ssim" \
        -f null - 2>&1 | sed -n 's/.*SSIM Y:.* All:\([0-9.]*\).*/\1/p' | tail -n 1
}

bench_machine
handbrake=""
if [ "$clips" -eq 1 ]; then
    # Untimed runs of each side for the quality, which also warm the caches.
    clip="$work/clips/clip0-$seconds.mp4"
    rm -f "$work"/out/*
    sh -c "wine '$driver' $threads $encoder_args" >/dev/null
    sh -c "$ffmpeg_jobs wait"
    ours_ssim=$(ssim "$work/out/proxy0.mp4" "$clip")
    ffmpeg_ssim=$(ssim "$work/out/ffmpeg0.mp4" "$clip")
    echo "SSIM against the source: EncoderProxy $ours_ssim, ffmpeg $ffmpeg_ssim"
    if command -v HandBrakeCLI >/dev/null 2>&1; then
        handbrake=$(handbrake_job "$clip" "$work/out/handbrake0.mp4")
        sh -c "$handbrake"
        handbrake_ssim=$(ssim "$work/out/handbrake0.mp4" "$clip")
        echo "SSIM against the source: HandBrakeCLI $handbrake_ssim (-b $handbrake_vb), difference to ours" \
            "$(awk -v a="$handbrake_ssim" -v b="$ours_ssim" 'BEGIN { printf "%+.4f", a - b }')"
    else
        echo "bench: HandBrakeCLI is not installed: the comparison with it is skipped"
    fi
fi
if [ "$clips" -eq 1 ]; then
    # One clip: the time from the pool's start to the end of the conversion,
    # as the driver measures it (the program pays no start of Wine for a run,
    # only that of the encoder process, which is counted), against the peers'
    # wall time; the wall times of both sides are printed beside it.
    timed="$BENCH_ROOT/bench/timed"
    bench_pair "1 x $seconds s clip" --wine --figure convert --goal "$goal" --prepare "rm -f '$work'/out/*" \
        "EncoderProxy" "wine '$driver' $threads $encoder_args" "ffmpeg" "'$timed' convert sh -c \"$ffmpeg_jobs wait\""
    if [ -n "$handbrake" ]; then
        bench_pair "1 x $seconds s clip at equal SSIM" --wine --figure convert --goal 1.0 \
            --prepare "rm -f '$work'/out/*" "EncoderProxy" "wine '$driver' $threads $encoder_args" \
            "HandBrakeCLI" "'$timed' convert sh -c \"$handbrake\""
    fi
else
    # Timed as one clip is (from the pool's start; the wall times beside).
    timed="$BENCH_ROOT/bench/timed"
    bench_pair "$clips x $seconds s clips" --wine --figure convert --goal "$goal" --prepare "rm -f '$work'/out/*" \
        "EncoderProxy x$clips" "wine '$driver' $threads $encoder_args" \
        "ffmpeg x$clips" "'$timed' convert sh -c \"$ffmpeg_jobs wait\""
fi
bench_summary
