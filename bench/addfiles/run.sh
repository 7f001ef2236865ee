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
. "$(dirname -- "$0")/../common.sh"
sizes=${*:-100 1000}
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
