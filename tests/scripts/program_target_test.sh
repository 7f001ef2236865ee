#!/bin/sh
# What ./run.sh builds (the target movalto_program of the mingw tree): the
# programs, libraries, pictures and help of the program folder, and no test
# program or test clip, which are ./test.sh's. (The help's pictures are taken
# by help_pictures.exe, built on the window driver and its gtest, so gtest is
# the program folder's too.)
#   program_target_test.sh MINGW_BUILD_DIR
set -u
dir="${1:?mingw build folder}"
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

commands=$(ninja -C "$dir" -t commands movalto_program) || { echo "FAIL ninja knows no movalto_program"; exit 1; }
for made in Movalto.exe EncoderProxy.exe VelmLog.exe SkinMagic.dll FoxSDKU32w.dll compile_help.sh make_art.py; do
    printf '%s\n' "$commands" | grep -q "$made" || fail "the program folder's $made is not made"
done
for spare in _tests.exe make_e2e_clips.py make_clips.py make_shape_clips.py make_case_clips.py; do
    printf '%s\n' "$commands" | grep -q "$spare" && fail "a test's $spare is made too"
done

[ "$failures" -eq 0 ] && echo "ok" && exit 0
exit 1
