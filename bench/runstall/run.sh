#!/bin/sh
# The main window during a conversion run: N clips (default 100) converted
# TASKS at a time (default 4) while another process asks the window every
# 100 ms whether it answers; the figure is the longest wait for one answer.
# With BENCH_BASE_DIST=FOLDER (the dist folder of another build, e.g. the
# tree before a change) the run of this tree and the run of that one go in
# turn (bench/pair), and the last line is the median ratio of their longest
# stalls. BENCH_RUNS sets the number of pairs (default 5; without a base, the
# number of runs of this tree).
# With RUNSTALL_TRACE=1 (runs of this tree only), the driver prints the
# window thread's stack during each stall and a count of the program's
# innermost frames in them, which this script names from the build's symbols.
#   bench/runstall/run.sh [N [TASKS]]      (after scripts/build)
# RUNSTALL_OUT_FILES=K fills the output folder with K other files before each
# run (each hand-out looks at the folder); RUNSTALL_FAILING=1 makes the first
# item a sound-only MP4, which is added and fails in its run (no picture for a
# picture profile): its end, its process and its files are dealt with.
# Goal: no stall over half a second.
. "$(dirname -- "$0")/../common.sh"
n=${1:-100}
tasks=${2:-4}
driver="$MOVALTO_BUILD/mingw/bench/runstall/runstall_driver.exe"
[ -f "$driver" ] || { echo "run.sh: build the mingw tree first ($driver is missing)" >&2; exit 2; }
work="$MOVALTO_BUILD/bench-runstall"
files="$work/files"
mkdir -p "$files"

# One short clip (640x360 H.264 and AAC, 2 s) under N names.
clip="$work/clip.mp4"
if [ ! -f "$clip" ]; then
    ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=2" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" -c:v libx264 -preset veryfast \
        -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$clip"
fi
# The clip under N names in a folder.
link_clips() {
    i=0
    while [ $i -lt "$n" ]; do
        name=$(printf 'f%04d.mp4' $i)
        [ -f "$1/$name" ] || ln "$clip" "$1/$name"
        i=$((i + 1))
    done
}
link_clips "$files"
if [ -n "${RUNSTALL_FAILING:-}" ]; then
    # The same names in a folder of their own, the first one sound alone.
    cut="$work/files-failing"
    mkdir -p "$cut"
    if [ ! -f "$work/sound.mp4" ]; then
        ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=2" -c:a aac \
            -b:a 128k "$work/sound.mp4"
    fi
    link_clips "$cut"
    rm -f "$cut/f0000.mp4"
    ln "$work/sound.mp4" "$cut/f0000.mp4"
    files="$cut"
fi

# A program folder of a dist: its own output folder and task count.
program_folder() {
    rm -rf "$2"
    mkdir -p "$2/out"
    cp -R "$1/." "$2/"
    printf '[General Setting]\r\nOutput Folder=%s\\\r\n[Output Setting]\r\nMultiTask=%s\r\n' \
        "$(bench_winpath "$2/out")" "$tasks" > "$2/Settings.ini"
}
program="$work/program"
program_folder "$MOVALTO_BUILD/dist" "$program"
base="$work/base"
rm -rf "$base"
[ -n "${BENCH_BASE_DIST:-}" ] && program_folder "$BENCH_BASE_DIST" "$base"

# "innermost COUNT module+0xOFFSET" lines with the function and line of each
# frame, from the unstripped copies in the build's symbols folder.
name_frames() {
    grep '^innermost' | while read -r _ count frame; do
        module=${frame%%+*}
        offset=${frame#*+}
        debug=$(find "$MOVALTO_BUILD/symbols" -maxdepth 1 -iname "$module.*.debug" | head -n 1)
        where=""
        if [ -n "$debug" ]; then
            base=$(x86_64-w64-mingw32-objdump -p "$debug" | awk '/^ImageBase/ {print $2}')
            # A return address: the call is the byte before it.
            where=$(x86_64-w64-mingw32-addr2line -f -C -i -e "$debug" \
                "$(printf '0x%x' $((0x$base + offset - 1)))" | paste -sd ' ')
        fi
        echo "stall frame $count $frame ${where:-(no symbols)}"
    done
}

unset DISPLAY
bench_wine
f=$(bench_winpath "$files")
# Each run starts from an empty output folder and log.
clean="rm -rf '$program/Log' '$program'/out/* '$base/Log' '$base'/out/*"
others=${RUNSTALL_OUT_FILES:-0}
if [ "$others" -gt 0 ]; then
    clean="$clean; for d in '$program/out' '$base/out'; do [ -d \"\$d\" ] || continue; \
(cd \"\$d\" && seq -f 'other%05g.mp4' 1 $others | xargs touch); done"
fi

bench_machine
if [ -n "${BENCH_BASE_DIST:-}" ]; then
    bench_pair "longest stall of the main window, $n items $tasks at a time" --wine --figure longest_stall \
        --figure run --goal 1.0 --prepare "$clean" \
        "this build" "wine '$driver' '$(bench_winpath "$program")' '$f' $n" \
        "base build" "wine '$driver' '$(bench_winpath "$base")' '$f' $n"
    bench_summary
else
    runs=${BENCH_RUNS:-5}
    r=0
    while [ $r -lt "$runs" ]; do
        sh -c "$clean"
        wine "$driver" "$(bench_winpath "$program")" "$f" "$n" | tee "$work/driver.out"
        [ -n "${RUNSTALL_TRACE:-}" ] && name_frames < "$work/driver.out"
        r=$((r + 1))
    done
fi
