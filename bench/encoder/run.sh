#!/bin/sh
# Conversion benchmark: N clips converted through N EncoderProxy processes (the
# PE driver starts them through the program's own pool, as a conversion run
# does) against the same ffmpeg jobs run directly in parallel with the same
# settings, in turn (bench/pair).
# The encoder side's CPU time counts its Wine processes and the Wine server.
#   bench/encoder/run.sh [N] [SECONDS]     (after scripts/build; defaults 4 and 60)
# Goal: at most 1.0 x ffmpeg (1.5 x for clips of a second, where starting the
# processes weighs most; 1.02 x for one clip). BENCH_RUNS sets the number of
# pairs (default 5). Both peers take the pictures into the SD matrix as the
# encoder does (BT.709 to SMPTE 170M); with one clip, the encoder's CPU time
# for that change is also measured against the same job with no change to
# make (goal at most 1.1 x).
# With one clip the outputs' SSIM against the source is printed (ffmpeg's ssim
# filter, each output scaled back to the source's size), and the clip is also
# converted by HandBrakeCLI at equal SSIM (within 0.001 of ours) and at our
# rate, 1,500 kbit/s (goal at most 1.0 x each); without HandBrakeCLI those
# comparisons are skipped with a line saying so. HandBrakeCLI is Debian's
# package handbrake-cli (apt-get install handbrake-cli); only this benchmark
# uses it, no test does.
# The wall time and the CPU time are each the median of the pairs' ratios.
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
# before a run and stays after it, rather than starting and ending with each
# (a console alone does not keep it: the driver holds a window).
bench_wine_session "$driver" --hold
: "${MOVALTO_DIST_DIR:=$MOVALTO_BUILD/dist}"
export MOVALTO_DIST_DIR

# The same work both ways: decode on the encoder's threads (the encoder
# process's picture decoder runs on the task's thread count; ffmpeg's -threads
# before -i sets its decoders', a thread per processor when left out; the AAC
# decoder has no threads either way), scale to 854x480 (bicubic), the pictures
# taken from the HD matrix (BT.709) to the SD one (SMPTE 170M) as players read
# a picture of that size, and tagged so; 25 fps, H.264 (libx264 veryfast,
# 1,500 kbit/s), AAC 128 kbit/s 44.1 kHz stereo, MP4.
colours="-color_primaries bt709 -color_trc bt709 -colorspace smpte170m -color_range tv"
sd_matrix="colorspace=ispace=bt709:space=smpte170m:irange=tv:range=tv:iprimaries=bt709:primaries=bt709:itrc=bt709:trc=bt709"
encoder_args=""
ffmpeg_jobs=""
i=0
while [ $i -lt "$clips" ]; do
    clip="$work/clips/clip$i-$seconds.mp4"
    encoder_args="$encoder_args '$(bench_winpath "$clip")' '$(bench_winpath "$work/out/proxy$i.mp4")'"
    ffmpeg_jobs="$ffmpeg_jobs ffmpeg -nostdin -v error -y -threads $threads -i '$clip' \
-vf scale=w=854:h=480:flags=bicubic,format=yuv420p,$sd_matrix,setsar=1,fps=25 -c:v libx264 -preset veryfast \
-b:v 1500k -threads $threads $colours -c:a aac -b:a 128k -ar 44100 -ac 2 '$work/out/ffmpeg$i.mp4' &"
    i=$((i + 1))
done
goal=1.0
[ "$seconds" -le 1 ] && goal=1.5
[ "$clips" -eq 1 ] && [ "$seconds" -gt 1 ] && goal=1.02

# HandBrakeCLI with the same x264 preset, scaler size, frame rate and sound,
# no crop, no filters but the same change of matrix (its own colour filter);
# its average bit rate (kbit/s) is the one setting: ours (1,500), and one
# searched for from there so that its SSIM comes within 0.001 of ours
# (HANDBRAKE_VB sets that one instead). It has no setting for its decoder's
# threads: it decodes on as many as it chooses.
handbrake_vb=${HANDBRAKE_VB:-1500}
HANDBRAKE_VB_GIVEN=${HANDBRAKE_VB:-}
handbrake_job() {
    echo "HandBrakeCLI -i '$1' -o '$2' -f av_mp4 -e x264 --encoder-preset veryfast -b ${3:-$handbrake_vb} \
-x threads=$threads -w 854 -l 480 --non-anamorphic --crop 0:0:0:0 -r 25 --cfr --no-comb-detect --no-deinterlace \
--no-decomb --no-detelecine --no-hqdn3d --no-nlmeans --no-chroma-smooth --no-unsharp --no-lapsharp --no-deblock \
--colorspace matrix=smpte170m -E av_aac -B 128 -R 44.1 -6 stereo >/dev/null 2>&1"
}

# The matrix players read a file's pictures by, in zscale's words: its tag,
# or for an untagged file the one of its size (BT.709 from 720 lines or 1280
# columns, else SMPTE 170M).
matrix_of() {
    ffprobe -v error -select_streams v:0 -show_entries stream=color_space,width,height -of default=nw=1 "$1" |
        awk -F= '$1 == "color_space" { m = $2 } $1 == "width" { w = $2 } $1 == "height" { h = $2 }
            END {
                if (m == "" || m == "unknown") m = (w >= 1280 || h >= 720) ? "bt709" : "smpte170m"
                z["bt709"] = "709"; z["smpte170m"] = "170m"; z["bt470bg"] = "470bg"; z["bt2020nc"] = "2020_ncl"
                print (m in z) ? z[m] : "709"
            }'
}

# SSIM (all planes) of an output against its source, the output taken into
# the source's matrix (each file read by its own, as a player shows it) and
# scaled back to the source's size.
ssim() {
    _ssim_matrix=""
    _ssim_out=$(matrix_of "$1")
    _ssim_src=$(matrix_of "$2")
    [ "$_ssim_out" != "$_ssim_src" ] &&
        _ssim_matrix=",zscale=min=$_ssim_out:m=$_ssim_src:rin=limited:r=limited,format=yuv420p"
    ffmpeg -nostdin -hide_banner -i "$1" -i "$2" -lavfi \
        "[0:v]setpts=PTS-STARTPTS$_ssim_matrix[o];[1:v]setpts=PTS-STARTPTS[s];[o][s]scale2ref=flags=bicubic[os][sr];[os][sr]ssim" \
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
        # The rate is searched for unless given: halving the step each time
        # the SSIM crosses ours, at most eight tries.
        tries=0
        step=300
        last=""
        while :; do
            handbrake=$(handbrake_job "$clip" "$work/out/handbrake0.mp4")
            sh -c "$handbrake"
            handbrake_ssim=$(ssim "$work/out/handbrake0.mp4" "$clip")
            difference=$(awk -v a="$handbrake_ssim" -v b="$ours_ssim" 'BEGIN { printf "%+.4f", a - b }')
            echo "SSIM against the source: HandBrakeCLI $handbrake_ssim (-b $handbrake_vb), difference to ours" \
                "$difference"
            tries=$((tries + 1))
            [ -n "${HANDBRAKE_VB_GIVEN:-}" ] && break
            side=$(awk -v d="$difference" 'BEGIN { print (d > 0.001) ? "above" : (d < -0.001) ? "below" : "equal" }')
            [ "$side" = equal ] && break
            if [ "$tries" -ge 8 ]; then
                echo "bench: HandBrakeCLI's SSIM did not come within 0.001 of ours; compared at -b $handbrake_vb"
                break
            fi
            [ -n "$last" ] && [ "$last" != "$side" ] && step=$((step / 2))
            [ "$step" -lt 10 ] && step=10
            last=$side
            if [ "$side" = above ]; then
                handbrake_vb=$((handbrake_vb - step))
            else
                handbrake_vb=$((handbrake_vb + step))
            fi
        done
    else
        echo "bench: HandBrakeCLI is not installed (apt-get install handbrake-cli): the comparison with it is skipped"
    fi
fi
if [ "$clips" -eq 1 ]; then
    # One clip: the time from the pool's start to the end of the conversion,
    # as the driver measures it (the program pays no start of Wine for a run,
    # only that of the encoder process, which is counted), against the peers'
    # wall time; the wall times of both sides are printed beside it.
    # The CPU time of each side (its Wine processes and server counted for
    # ours) is compared too: all of it (cpu), and for ours without the
    # driver's own start under Wine (cpu_run), as a run of the program,
    # already running, pays it (goal at most 1.0 x each peer).
    timed="$BENCH_ROOT/bench/timed"
    # The change of matrix against the same job without it: the same clip
    # tagged with the SD matrix (its pictures as they are), which the encoder
    # then has no reason to convert.
    sd_clip="$work/clips/clip0-$seconds-sd-matrix.mp4"
    [ -f "$sd_clip" ] || ffmpeg -nostdin -v error -y -i "$clip" -c copy \
        -bsf:v h264_metadata=matrix_coefficients=6 "$sd_clip"
    sd_args="'$(bench_winpath "$sd_clip")' '$(bench_winpath "$work/out/proxy0.mp4")'"
    bench_pair "1 x $seconds s clip, the matrix changed against none to change" --wine --figure cpu \
        --figure convert --goal 1.1 --prepare "rm -f '$work'/out/*" \
        "matrix changed" "wine '$driver' $threads $encoder_args" "none to change" "wine '$driver' $threads $sd_args"
    bench_pair "1 x $seconds s clip" --wine --figure convert --figure cpu --figure cpu_run --goal "$goal" \
        --prepare "rm -f '$work'/out/*" \
        "EncoderProxy" "wine '$driver' $threads $encoder_args" "ffmpeg" "'$timed' convert sh -c \"$ffmpeg_jobs wait\""
    if [ -n "$handbrake" ]; then
        bench_pair "1 x $seconds s clip, HandBrakeCLI at equal SSIM (-b $handbrake_vb)" --wine --figure convert \
            --figure cpu --figure cpu_run --goal 1.0 --prepare "rm -f '$work'/out/*" \
            "EncoderProxy" "wine '$driver' $threads $encoder_args" "HandBrakeCLI" "'$timed' convert sh -c \"$handbrake\""
        handbrake_rate=$(handbrake_job "$clip" "$work/out/handbrake0.mp4" 1500)
        if [ "$handbrake_vb" != 1500 ] && [ -n "${HANDBRAKE_VB_GIVEN:-}" ]; then
            # The search printed it otherwise (it starts there).
            sh -c "$handbrake_rate"
            echo "SSIM against the source: HandBrakeCLI $(ssim "$work/out/handbrake0.mp4" "$clip") (-b 1500)"
        fi
        bench_pair "1 x $seconds s clip, HandBrakeCLI at equal rate (-b 1500)" --wine --figure convert \
            --figure cpu --figure cpu_run --goal 1.0 --prepare "rm -f '$work'/out/*" \
            "EncoderProxy" "wine '$driver' $threads $encoder_args" \
            "HandBrakeCLI" "'$timed' convert sh -c \"$handbrake_rate\""
    fi
else
    # Timed as one clip is (from the pool's start; the wall times beside).
    timed="$BENCH_ROOT/bench/timed"
    bench_pair "$clips x $seconds s clips" --wine --figure convert --figure cpu --figure cpu_run --goal "$goal" \
        --prepare "rm -f '$work'/out/*" \
        "EncoderProxy x$clips" "wine '$driver' $threads $encoder_args" \
        "ffmpeg x$clips" "'$timed' convert sh -c \"$ffmpeg_jobs wait\""
fi
bench_summary
