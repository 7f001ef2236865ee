#!/bin/sh
# A first build whose FFmpeg libraries are still being built (scripts/build
# sets MOVALTO_FFMPEG_LATER=1 beside them): the mingw tree configures without
# the encoder process, and its program folder target builds the rest but not
# the help's pictures, which are taken from a conversion once it is there.
#   encoder_later_test.sh SOURCE_ROOT
set -u
root="${1:?source root}"
dir=$(mktemp -d "${TMPDIR:-/tmp}/encoder_later.XXXXXX")
trap 'rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

if ! MOVALTO_FFMPEG_LATER=1 cmake -S "$root" -B "$dir/mingw" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DMOVALTO_TREE=mingw -DMOVALTO_DIST="$dir/dist" \
        -DMOVALTO_FFMPEG_MINGW="$dir/no-ffmpeg" > "$dir/configure.log" 2>&1; then
    cat "$dir/configure.log"
    echo "FAIL the tree does not configure while FFmpeg's libraries are being built"
    exit 1
fi
commands=$(ninja -C "$dir/mingw" -t commands movalto_program) || { echo "FAIL ninja knows no movalto_program"; exit 1; }
printf '%s\n' "$commands" | grep -q "Movalto.exe" || fail "Movalto.exe is not made"
printf '%s\n' "$commands" | grep -q "EncoderProxy.exe" && fail "the encoder process is made without FFmpeg's libraries"
printf '%s\n' "$commands" | grep -q "take_help_pictures" && fail "the help's pictures are taken without the encoder"

[ "$failures" -eq 0 ] && echo "ok" && exit 0
exit 1
