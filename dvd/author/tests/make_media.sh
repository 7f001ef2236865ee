#!/bin/sh
# Makes the program streams the authoring tests read, with Debian's ffmpeg.
#   make_media.sh OUTDIR
# Each file is written under a temporary name and renamed, so an interrupted
# run never leaves a half-made input that a later build would take as done.
set -eu
out=$1
mkdir -p "$out"

lavfi_av() {  # size rate seconds [audio channels]
    echo "-f lavfi -i testsrc2=size=$1:rate=$2 -f lavfi -i sine=frequency=440:sample_rate=48000 -t $3"
}

make() {  # name, ffmpeg arguments...
    name=$1; shift
    [ -s "$out/$name" ] && return 0
    # shellcheck disable=SC2068
    ffmpeg -nostdin -v error -y $@ "$out/$name.tmp.mpg" 2>"$out/$name.log" || {
        cat "$out/$name.log" >&2; exit 1; }
    mv "$out/$name.tmp.mpg" "$out/$name"
    rm -f "$out/$name.log"
}

# PAL 4:3, AC-3 stereo, closed GOPs.
make pal43_ac3.mpg $(lavfi_av 720x576 25 6) -ac 2 -target pal-dvd -aspect 4:3 -b:v 1500k -f dvd
# NTSC 16:9, MPEG audio, open GOPs (B-frames).
make ntsc169_mp2.mpg $(lavfi_av 720x480 30000/1001 6) -ac 2 -target ntsc-dvd -aspect 16:9 -bf 2 \
     -c:a mp2 -b:a 192k -b:v 1500k -f dvd
# PAL half-D1 MPEG-2 with LPCM.
make pal_lpcm_halfd1.mpg $(lavfi_av 352x576 25 4) -ac 2 -target pal-dvd -aspect 4:3 -s 352x576 \
     -c:a pcm_s16be -b:v 1000k -f dvd
# MPEG-1 video (352x288) in the DVD multiplex, MPEG audio.
make mpeg1_sif.mpg $(lavfi_av 352x288 25 4) -ac 2 -target pal-dvd -aspect 4:3 -s 352x288 \
     -c:v mpeg1video -b:v 1000k -c:a mp2 -b:a 192k -f dvd
# NTSC 4:3, AC-3 5.1, long enough for several chapters.
make ntsc43_ac3_51.mpg $(lavfi_av 720x480 30000/1001 20) -ac 6 -target ntsc-dvd -aspect 4:3 \
     -b:v 800k -f dvd
# The same kind of clip multiplexed without navigation packs.
make no_nav.mpg $(lavfi_av 720x576 25 2) -ac 2 -target pal-dvd -aspect 4:3 -b:v 1500k -f vob
