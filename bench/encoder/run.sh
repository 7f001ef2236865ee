#!/bin/sh
# Conversion benchmark: N clips converted through N EncoderProxy processes (the
# PE driver starts them as the program's pool does) against the same ffmpeg
# jobs run directly in parallel with the same settings. Prints hyperfine's
# comparison; the goal is a wall-time ratio of at most 1.05.
#   bench/encoder/run.sh [N] [SECONDS]     (after scripts/build; defaults 4 and 60)
#   ROUNDS=5 sets the number of alternating rounds.
set -eu
root=$(CDPATH= cd -- "$(dirname -- "$0")/../.." && pwd)
: "${MOVALTO_BUILD:=$root/build}"
export MOVALTO_BUILD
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
        ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$seconds" \
            -f lavfi -i "sine=frequency=$((300 + 100 * i)):sample_rate=48000:duration=$seconds" \
            -vf "hue=h=$((i * 40))" -c:v libx264 -preset veryfast -b:v 4M -pix_fmt yuv420p \
            -c:a aac -b:a 192k -ac 2 -shortest "$clip"
    fi
    i=$((i + 1))
done

MOVALTO_SCRIPTS="$root/scripts/wineenv"
. "$MOVALTO_SCRIPTS"
movalto_prefix_ready
unset DISPLAY
movalto_display
# Only what this script started is ended: other programs may share the prefix.
started_server=""
trap '[ -n "${MOVALTO_XVFB_PID:-}" ] && kill "$MOVALTO_XVFB_PID" 2>/dev/null; [ -n "$started_server" ] && wineserver -k >/dev/null 2>&1; true' EXIT
export MOVALTO_DIST_DIR="$MOVALTO_BUILD/dist"
# The program runs under a live Wine session; a persistent wineserver keeps its
# start and stop out of every measured run. One that already runs (it refuses a
# second -p) is used as it is.
if wineserver -p 2>/dev/null; then
    started_server=1
fi
wine cmd /c exit >/dev/null 2>&1 || true

# The same work both ways: decode, scale to 854x480 (bicubic), 25 fps, H.264
# (libx264 veryfast, 1,500 kbit/s), AAC 128 kbit/s 44.1 kHz stereo, MP4.
encoder_args=""
ffmpeg_jobs=""
i=0
while [ $i -lt "$clips" ]; do
    clip="$work/clips/clip$i-$seconds.mp4"
    winclip="Z:$(echo "$clip" | tr '/' '\\')"
    winout="Z:$(echo "$work/out/proxy$i.mp4" | tr '/' '\\')"
    encoder_args="$encoder_args '$winclip' '$winout'"
    ffmpeg_jobs="$ffmpeg_jobs ffmpeg -v error -y -threads 0 -i '$clip' -vf scale=w=854:h=480:flags=bicubic,setsar=1,fps=25 \
-c:v libx264 -preset veryfast -b:v 1500k -threads $threads -c:a aac -b:a 128k -ar 44100 -ac 2 '$work/out/ffmpeg$i.mp4' &"
    i=$((i + 1))
done

# hyperfine runs one command's runs before the other's; on a shared machine the
# load drifts meanwhile. Rounds of one run each, alternating, give a ratio per
# round; the median round is the figure.
rounds=${ROUNDS:-5}
rm -f "$work"/round-*.json
hyperfine --warmup 1 --runs 1 -n "ffmpeg x$clips" "sh -c \"$ffmpeg_jobs wait\"" \
    -n "EncoderProxy x$clips" "wine '$driver' $threads $encoder_args" >/dev/null
r=1
while [ $r -le "$rounds" ]; do
    hyperfine --runs 1 --export-json "$work/round-$r.json" \
        -n "ffmpeg x$clips" "sh -c \"$ffmpeg_jobs wait\"" \
        -n "EncoderProxy x$clips" "wine '$driver' $threads $encoder_args"
    r=$((r + 1))
done
python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
pairs = []
for r in range(1, rounds + 1):
    results = json.load(open(f"{work}/round-{r}.json"))["results"]
    times = {x["command"].split()[0]: x["mean"] for x in results}
    pairs.append((times["ffmpeg"], times["EncoderProxy"]))
ratios = sorted(p / f for f, p in pairs)
for f, p in pairs:
    print(f"ffmpeg {f:7.2f} s   EncoderProxy {p:7.2f} s   ratio {p / f:.3f}")
print(f"median wall-time ratio EncoderProxy / ffmpeg: {statistics.median(ratios):.3f} (goal: at most 1.05)")
PY
