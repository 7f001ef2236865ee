#!/bin/sh
# The FFmpeg cross-build's progress lines: each library's start and end with the
# time since the build began and how long it took, make's other output passed
# through, a library built by an earlier, stopped build not reported again, and
# make's exit status kept. A small make file stands in for libs.mk, with its
# conventions: "ffmpeg-mingw: NAME" at a library's start, a stamp at its end.
#   ffmpeg_progress_test.sh PROGRESS_SH
set -u
progress="${1:?progress.sh}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
. "$progress"

mkdir "$work/stamps"
cat >"$work/libs.mk" <<'MK'
all: $(T)/beta
$(T)/alpha:
	@echo "ffmpeg-mingw: $(notdir $@)"
	@echo "a line of alpha's own"
	@touch $@
$(T)/beta: $(T)/alpha $(T)/old
	@echo "ffmpeg-mingw: $(notdir $@)"
	@if [ -n "$(BREAK)" ]; then echo "ffmpeg-mingw: beta failed, see its log" >&2; exit 1; fi
	@touch $@
MK
: >"$work/stamps/old"
start=$(($(date +%s) - 65))

fm_timed_make "$start" "$work/stamps" make -s -f "$work/libs.mk" T="$work/stamps" >"$work/out"
status=$?
[ "$status" -eq 0 ] || fail "exit $status for a build that went through: $(cat "$work/out")"
for line in 'alpha building' 'alpha built in [0-9]+:[0-5][0-9]' 'beta building' 'beta built in [0-9]+:[0-5][0-9]'; do
    grep -Eq "^ffmpeg-mingw: [1-9][0-9]*:[0-5][0-9] $line\$" "$work/out" || fail "no line \"$line\" with the time: $(cat "$work/out")"
done
grep -qx "a line of alpha's own" "$work/out" || fail "make's own output lost: $(cat "$work/out")"
grep -q "old" "$work/out" && fail "a library of an earlier build reported: $(cat "$work/out")"
[ "$(grep -c . "$work/out")" -eq 5 ] || fail "other lines than expected: $(cat "$work/out")"

rm -f "$work/stamps/alpha" "$work/stamps/beta"
fm_timed_make "$start" "$work/stamps" make -s -f "$work/libs.mk" T="$work/stamps" BREAK=1 >"$work/out" 2>&1
status=$?
[ "$status" -ne 0 ] || fail "a failed build returned 0: $(cat "$work/out")"
grep -q "beta failed" "$work/out" || fail "the failure's line lost: $(cat "$work/out")"
grep -q "beta built" "$work/out" && fail "a failed library reported as built: $(cat "$work/out")"

[ "$failures" -eq 0 ] && echo "ok" && exit 0
exit 1
