#!/bin/sh
# The FFmpeg cross-build's progress lines: each library's start and end with the
# time since the build began and how long it took, make's other output passed
# through, a library built by an earlier, stopped build not reported again,
# make's exit status kept, and a line about what is still building when the
# build has said nothing for a while. A small make file stands in for libs.mk,
# with its conventions: "ffmpeg-mingw: NAME" at a library's start, a stamp at
# its end. Then the order of the real make file's starts: the slowest first.
#   ffmpeg_progress_test.sh PROGRESS_SH LIBS_MK
set -u
progress="${1:?progress.sh}"
libs_mk="${2:?libs.mk}"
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

# A library that builds long without a line of its own: the quiet is broken by
# a line naming it and its time so far (the limit made short here). The recipe
# waits for that line, at most half a minute.
cat >"$work/quiet.mk" <<'MK'
all: $(T)/slow
$(T)/slow: $(T)/old
	@echo "ffmpeg-mingw: $(notdir $@)"
	@n=0; until grep -q "still building" "$(OUT)" || [ $$n -ge 300 ]; do sleep 0.1; n=$$((n + 1)); done
	@touch $@
MK
FM_QUIET_LIMIT=1 fm_timed_make "$start" "$work/stamps" \
    make -s -f "$work/quiet.mk" T="$work/stamps" OUT="$work/quiet" >"$work/quiet"
grep -Eq '^ffmpeg-mingw: [1-9][0-9]*:[0-5][0-9] still building slow for [0-9]+:[0-5][0-9]$' "$work/quiet" \
    || fail "no line about the library still building: $(cat "$work/quiet")"
grep -q "still building.*old" "$work/quiet" && fail "a library of an earlier build is still building: $(cat "$work/quiet")"
grep -q "slow built" "$work/quiet" || fail "the quiet library's end lost: $(cat "$work/quiet")"
grep -q "still building" "$work/out" && fail "a line about the quiet where make spoke: $(cat "$work/out")"

# The real make file started with the goals the build gives it: its first
# starts are the slowest libraries, in their order. Each library's steps are
# replaced by a line and its stamp, so nothing is built (make -n would still
# run the steps, which call make); one library built is not asked for again.
mkdir "$work/real"
goals=$(fm_goals "$libs_mk" "$work/real")
order() {
    rm -f "$work/real"/*
    # shellcheck disable=SC2016,SC2086
    make -s -j1 -f "$libs_mk" FM_SRC="$work/src" FM_PREFIX="$work/prefix" FM_LOGS="$work/logs" \
        FM_STAMPS="$work/real" 'steps=@echo "ffmpeg-mingw: $(notdir $@)"; touch $@' $1 2>/dev/null \
        | sed -n 's/^ffmpeg-mingw: //p' | tr '\n' ' '
}
[ -n "$FM_SLOWEST" ] || fail "no slowest libraries named"
case $(order "$goals") in
    "$FM_SLOWEST "*) ;;
    *) fail "the first starts are not $FM_SLOWEST: $(order "$goals") (goals: $goals)" ;;
esac
case $(order "$goals") in
    *ffmpeg*) ;;
    *) fail "the goals do not build FFmpeg: $(order "$goals")" ;;
esac
first=${FM_SLOWEST%% *}
: >"$work/real/$first"
case $(fm_goals "$libs_mk" "$work/real") in
    *"/$first "*) fail "a built library asked for again: $(fm_goals "$libs_mk" "$work/real")" ;;
esac

[ "$failures" -eq 0 ] && echo "ok" && exit 0
exit 1
