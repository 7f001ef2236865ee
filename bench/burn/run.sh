#!/bin/sh
# Burning benchmark: a 4 GB DVD-Video folder to an image.
#   bench/burn/run.sh            (after scripts/build native mingw; MOVALTO_BUILD as for the build)
# Compares in one hyperfine run, output files removed and the page cache
# written back before every run:
#   burnimage   - our image builder (ISO 9660 + UDF 1.02, DVD-Video order)
#   genisoimage - genisoimage -dvd-video on the same folder
#   dd          - a user-space copy of the same bytes (dd bs=1M per file)
# then peak memory (max RSS) of each, and one run of FoxSDKU32w.dll under Wine.
set -eu
root=$(CDPATH= cd -- "$(dirname -- "$0")/../.." && pwd)
: "${MOVALTO_BUILD:=$root/build}"
export MOVALTO_BUILD
work="$MOVALTO_BUILD/bench-burn"
tool="$MOVALTO_BUILD/native/external/burnlib/burnimage"
runs="${BENCH_RUNS:-5}"
[ -x "$tool" ] || { echo "run.sh: build the native tree first" >&2; exit 1; }
mkdir -p "$work"
dvd="$work/dvd"

# The folder: one 32 s PAL clip at 8 Mbit/s, repeated by a stream copy until
# the program stream holds ~4 GB, authored by our own engine's driver as one
# title (split into 1 GB VOBs). Made once and kept.
driver="$MOVALTO_BUILD/native/dvd/author/author_driver"
[ -x "$driver" ] || { echo "run.sh: build the native tree first (authoring driver)" >&2; exit 1; }
if [ ! -f "$work/.dvd-4g-v2" ]; then
    rm -rf "$dvd" "$work/src"
    mkdir -p "$work/src"
    echo "run.sh: making the 4 GB DVD-Video folder (once)"
    ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=720x576:rate=25 \
        -f lavfi -i sine=frequency=440:sample_rate=48000 -ac 2 -t 32 \
        -target pal-dvd -aspect 16:9 -b:v 7800k -maxrate 8000k "$work/src/clip.mpg"
    clip=$(stat -c %s "$work/src/clip.mpg")
    n=$((4000000000 / clip + 1))
    i=0
    : > "$work/src/list.txt"
    while [ $i -lt $n ]; do echo "file '$work/src/clip.mpg'" >> "$work/src/list.txt"; i=$((i + 1)); done
    ffmpeg -nostdin -v error -f concat -safe 0 -i "$work/src/list.txt" -c copy -f dvd "$work/src/all.mpg"
    seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/src/all.mpg" | cut -d. -f1)
    "$driver" -o "$dvd" -c 300 "$work/src/all.mpg@$seconds" 2>"$work/src/author.log" ||
        { cat "$work/src/author.log" >&2; exit 1; }
    rm -f "$work/src/all.mpg"
    mkdir -p "$dvd/AUDIO_TS"
    touch "$work/.dvd-4g-v2"
fi
bytes=$(du -b -s "$dvd" | cut -f1)
echo "run.sh: folder $dvd, $bytes bytes"
ls -l "$dvd/VIDEO_TS"

# The files in DVD-Video order, for the copy.
files=$(cd "$dvd/VIDEO_TS" && for f in VIDEO_TS.IFO VIDEO_TS.VOB VIDEO_TS.BUP \
        VTS_01_0.IFO VTS_01_0.VOB VTS_01_?.VOB VTS_01_0.BUP; do [ -f "$f" ] && echo "$f"; done || true)

# One hyperfine run of the three commands writing into $1 (named $2).
bench_in() {
    out="$1"
    mkdir -p "$out"
    copy="cd '$dvd/VIDEO_TS' && for f in $(echo $files); do dd if=\$f bs=1M status=none; done > '$out/copy.out'"
    ours="'$tool' -V BENCH -o '$out/ours.iso' '$dvd/VIDEO_TS'"
    geniso="genisoimage -quiet -dvd-video -V BENCH -o '$out/geniso.iso' '$dvd'"
    clean="rm -f '$out/ours.iso' '$out/geniso.iso' '$out/copy.out'"
    echo
    echo "== output on $2 ($out)"
    hyperfine --warmup 1 --runs "$runs" --prepare "$clean; sync" \
        --export-json "$work/hyperfine-$2.json" \
        -n burnimage "$ours" -n genisoimage "$geniso" -n "dd bs=1M" "$copy"
    echo "Peak memory (max RSS):"
    for name in burnimage genisoimage dd; do
        case $name in burnimage) cmd=$ours ;; genisoimage) cmd=$geniso ;; dd) cmd=$copy ;; esac
        sh -c "$clean"; sync
        /usr/bin/time -f "%M" -o "$work/rss.txt" sh -c "$cmd" >/dev/null
        echo "  $name: $(cat "$work/rss.txt") KiB"
    done
    sh -c "$clean"
    python3 - "$work/hyperfine-$2.json" "$2" <<'PY'
import json, sys
r = {x["command"]: (x["mean"], x["stddev"] or 0.0) for x in json.load(open(sys.argv[1]))["results"]}
o, g, d = r["burnimage"], r["genisoimage"], r["dd bs=1M"]
print("Wall time on %s (mean ± sd): burnimage %.2f ± %.2f s, genisoimage %.2f ± %.2f s, dd %.2f ± %.2f s"
      % (sys.argv[2], o[0], o[1], g[0], g[1], d[0], d[1]))
print("Ratios on %s: burnimage / genisoimage = %.2f (goal <= 1.0), burnimage / dd = %.2f (goal <= 1.2)"
      % (sys.argv[2], o[0] / g[0], o[0] / d[0]))
PY
}

# On the build folder's disk the page cache's write-back makes single runs
# vary widely on a virtual machine; on tmpfs only the copying is measured.
bench_in "$work/out" disk
shm=/dev/shm/movalto-bench-burn
if [ "$(df -k --output=avail /dev/shm 2>/dev/null | tail -1)" -gt 9000000 ] 2>/dev/null; then
    bench_in "$shm" tmpfs
    rm -rf "$shm"
fi

# One run of the real library under Wine each, for comparison.
exe="$MOVALTO_BUILD/mingw/external/burnlib/burnbench.exe"
if [ -f "$exe" ]; then
    MOVALTO_SCRIPTS="$root/scripts/wineenv"
    . "$MOVALTO_SCRIPTS"
    movalto_prefix_ready
    winpath() { echo "Z:$1" | tr '/' '\\'; }
    echo
    echo "== FoxSDKU32w.dll under Wine (one run each)"
    for place in "$work/out" "$shm"; do
        mkdir -p "$place"
        for mode in "" verify; do
            rm -f "$place/dll.iso"; sync
            printf '  %s %s: ' "$place" "${mode:-no verify}"
            /usr/bin/time -f "wall %e s, max RSS %M KiB" -o "$work/time.txt" \
                wine "$exe" "$(winpath "$dvd")" "$(winpath "$place/dll.iso")" $mode | tr -d '\r\n'
            echo "; $(cat "$work/time.txt")"
        done
        rm -f "$place/dll.iso"
    done
    rm -rf "$shm"
    wineserver -k >/dev/null 2>&1 || true
fi
