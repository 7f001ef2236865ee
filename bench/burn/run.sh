#!/bin/sh
# Disc image benchmarks, each against genisoimage on the same folder:
#   names    24,000 files with similar long names (one folder), the image
#            written by burnimage and by genisoimage (ISO 9660 names only)
#   disk     the 4 GB DVD-Video folder imaged on disk by burnimage (our image
#            tool) and by genisoimage -dvd-video
#   library  the same through FoxSDKU32w.dll under Wine as the program burns:
#            the time from Prepare to the job's end (burnbench.exe) against
#            genisoimage's run; the processes' wall times (Wine's start
#            included) are shown beside it
#   load     disk and library again beside a memory-hungry process
#            (bench/memload: BENCH_LOAD_GIB GiB, default all the memory
#            available but 6 GiB, kept in use)
#   tmpfs    disk on /dev/shm, when it has room
#   bench/burn/run.sh [names] [disk] [library] [load] [tmpfs]    (default: all)
# After scripts/build native mingw. BURNIMAGE and BURNBENCH_DIR name another
# build of the tool and of burnbench.exe with its DLL (figures before a change).
# Every run starts with the outputs removed; nothing syncs the disk, so the
# writing a run leaves behind falls on the runs after it, on both sides alike.
. "$(dirname -- "$0")/../common.sh"

sections=${*:-names disk library load tmpfs}
work="$MOVALTO_BUILD/bench-burn"
tool=${BURNIMAGE:-$MOVALTO_BUILD/native/external/burnlib/burnimage}
exe=${BURNBENCH_DIR:-$MOVALTO_BUILD/mingw/external/burnlib}/burnbench.exe
driver="$MOVALTO_BUILD/native/dvd/author/author_driver"
[ -x "$tool" ] && [ -x "$driver" ] || { echo "run.sh: build the native tree first" >&2; exit 2; }
command -v genisoimage >/dev/null || { echo "run.sh: genisoimage missing (scripts/setup)" >&2; exit 2; }
out="$work/out"
mkdir -p "$work" "$out"
dvd="$work/dvd"

# The folder: one 32 s PAL clip at 8 Mbit/s, repeated by a stream copy until
# the program stream holds ~4 GB, authored by our own engine's driver as one
# title (split into 1 GB VOBs). Made once and kept.
if [ ! -f "$work/.dvd-4g-v2" ]; then
    rm -rf "$dvd" "$work/src"
    mkdir -p "$work/src"
    echo "run.sh: making the 4 GB DVD-Video folder (once)"
    ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=720x576:rate=25 \
        -f lavfi -i sine=frequency=440:sample_rate=48000 -ac 2 -t 32 \
        -target pal-dvd -aspect 16:9 -b:v 7800k -maxrate 8000k "$work/src/clip.mpg" 2>"$work/src/ffmpeg.log" ||
        { cat "$work/src/ffmpeg.log" >&2; exit 1; }
    clip=$(stat -c %s "$work/src/clip.mpg")
    n=$((4000000000 / clip + 1))
    i=0
    : > "$work/src/list.txt"
    while [ $i -lt $n ]; do echo "file '$work/src/clip.mpg'" >> "$work/src/list.txt"; i=$((i + 1)); done
    ffmpeg -nostdin -v error -f concat -safe 0 -i "$work/src/list.txt" -c copy -f dvd "$work/src/all.mpg" \
        2>"$work/src/ffmpeg.log" || { cat "$work/src/ffmpeg.log" >&2; exit 1; }
    seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/src/all.mpg" | cut -d. -f1)
    "$driver" -o "$dvd" -c 300 "$work/src/all.mpg@$seconds" 2>"$work/src/author.log" ||
        { cat "$work/src/author.log" >&2; exit 1; }
    rm -f "$work/src/all.mpg"
    mkdir -p "$dvd/AUDIO_TS"
    touch "$work/.dvd-4g-v2"
fi
names="$work/names"
if [ ! -f "$work/.names-24000" ]; then
    rm -rf "$names"
    python3 -c "
import os, sys
os.makedirs(sys.argv[1])
for i in range(24000):
    open(os.path.join(sys.argv[1], 'holiday video clip number %05d from the summer trip.mpg' % i), 'w').close()
" "$names"
    touch "$work/.names-24000"
fi
echo "run.sh: $(du -b -s "$dvd" | cut -f1) bytes in $dvd; tool $tool"
bench_machine

clean="rm -f '$out'/*.iso '$out'/*.partial"
ours="'$tool' -V BENCH -o '$out/ours.iso' '$dvd/VIDEO_TS'"
geniso="genisoimage -quiet -dvd-video -V BENCH -o '$out/geniso.iso' '$dvd'"
library() {
    bench_wine
    [ -f "$exe" ] || { echo "run.sh: build the mingw tree first ($exe)" >&2; exit 2; }
    bench_pair "library, disk$1" --figure burn --wine --dirty --prepare "$clean" --goal 1.0 \
        "library" "wine '$exe' '$(bench_winpath "$dvd")' '$(bench_winpath "$out/dll.iso")'" \
        genisoimage "'$BENCH_ROOT/bench/timed' burn $geniso"
}

for s in $sections; do
    case $s in
    names)
        bench_pair "24,000 similar names" -n 3 --prepare "$clean" --timeout 600 \
            burnimage "'$tool' --data -V NAMES -o '$out/names.iso' --contents '$names'" \
            genisoimage "genisoimage -quiet -V NAMES -o '$out/names-geniso.iso' '$names'"
        ;;
    disk)
        bench_pair "burnimage, disk" --dirty --prepare "$clean" --goal 1.0 burnimage "$ours" genisoimage "$geniso"
        ;;
    library)
        library ""
        ;;
    load)
        gib=${BENCH_LOAD_GIB:-$(awk '/MemAvailable/ {print int($2 / 1048576) - 6}' /proc/meminfo)}
        bench_load "$gib"
        bench_machine
        bench_pair "burnimage, disk, beside ${gib} GiB in use" --dirty --prepare "$clean" --goal 1.0 \
            burnimage "$ours" genisoimage "$geniso"
        library ", beside ${gib} GiB in use"
        bench_unload
        ;;
    tmpfs)
        shm=/dev/shm/movalto-bench-burn
        if [ "$(df -k --output=avail /dev/shm | tail -n 1)" -gt 9000000 ]; then
            mkdir -p "$shm"
            bench_pair "burnimage, tmpfs" --prepare "rm -f '$shm'/*.iso '$shm'/*.partial" --goal 1.0 \
                burnimage "'$tool' -V BENCH -o '$shm/ours.iso' '$dvd/VIDEO_TS'" \
                genisoimage "genisoimage -quiet -dvd-video -V BENCH -o '$shm/geniso.iso' '$dvd'"
            rm -rf "$shm"
        else
            echo "run.sh: /dev/shm has no room for two images; no tmpfs figures"
        fi
        ;;
    *)
        echo "run.sh: unknown section $s" >&2
        exit 2
        ;;
    esac
done
sh -c "$clean"
bench_summary
