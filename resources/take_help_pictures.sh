#!/bin/sh
# Takes the help's pictures from the program itself, in each language of the
# help: the driver (tests/e2e/help_pictures.cpp) runs the program of the
# program folder under Wine and writes each window's picture and texts; the
# pictures are then scaled to 80 % and kept in 256 colours, as the help shows
# them.
#   take_help_pictures.sh SOURCE_DIR DRIVER DIST_DIR CLIPS_DIR OUT_DIR
# OUT_DIR gets <Language>/images/<name>.png and <Language>/<name>.txt (the
# texts each picture shows), and taken.txt last, with how long it took.
# The screen is always one of its own (an Xvfb the driver's runner starts and
# ends): the pictures then have the same size and nothing else on them
# wherever the build runs, with a display or without one. So is the Wine
# prefix (OUT_DIR/wine, made once): the program the pictures show is never
# the one a user or a test runs in the build's prefix at the same time (a
# second Movalto there would hand over to the first and end), and its
# default output folder C:\Movalto and console drive E: are the pictures'
# own.
set -eu
source_dir="${1:?source}"
driver="${2:?driver}"
dist="${3:?program folder}"
clips="${4:?clips}"
out="${5:?output folder}"

started=$(date +%s)
raw="$out/raw"
rm -rf "$raw" "$out/taken.txt"
mkdir -p "$raw" "$out/work"
cd "$out/work"
# The program's daily update check asks a loopback port where nothing
# listens, as in the tests: a build reaches no server.
if ! env -u DISPLAY MOVALTO_BUILD="$out/wine" MOVALTO_HELP_PICTURES="$raw" MOVALTO_HELP_CLIPS="$clips" \
        MOVALTO_DIST_DIR="$dist" MOVALTO_SOURCE="$source_dir" MOVALTO_UPDATE_BASE=http://127.0.0.1:9/configure/ \
        "$source_dir/tests/wine-run" "$driver" >"$out/driver.log" 2>&1; then
    cat "$out/driver.log" >&2
    echo "take_help_pictures: the help's pictures could not be taken (the driver's output is above)" >&2
    exit 1
fi

for language_dir in "$raw"/*/; do
    language=$(basename "$language_dir")
    rm -rf "${out:?}/$language"
    mkdir -p "$out/$language/images"
    for shot in "$language_dir"*.png; do
        name=$(basename "$shot" .png)
        # -strip: no time stamps, so the same window gives the same file.
        convert "$shot" -resize 80% +dither -colors 256 -strip "PNG8:$out/$language/images/$name.png"
        cp "$language_dir$name.txt" "$out/$language/$name.txt"
    done
done
echo "taken in $(($(date +%s) - started)) s" >"$out/taken.txt"
