#!/bin/sh
# scripts/test and the test runner (ctest's emulator) start a virtual screen in
# a session of its own when there is no display: Ctrl+C at their terminal
# (SIGINT) or the terminal closed (SIGHUP, sent to the whole foreground process
# group) must end it with them. Wine, its server and ctest are stand-ins; the
# test program (or ctest) runs until it is ended.
#   runner_interrupt_test.sh TEST_SCRIPT WINE_RUN
set -u
test_script="${1:?scripts/test}"
wine_run="${2:?tests/wine-run}"
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
top=$(mktemp -d)
leader=""
screen=""
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

. "$here/start_fixture.sh"
cleanup() {
    if [ -n "$leader" ]; then
        for p in $(ps -s "$leader" -o pid= 2>/dev/null); do kill "$p" 2>/dev/null; done
    fi
    [ -n "$screen" ] && still_runs "$screen" && kill "${screen%% *}" 2>/dev/null
    leader=""
    screen=""
}
trap 'cleanup; rm -rf "$top"' EXIT

# wait_for LIMIT_SECONDS COMMAND...: polls COMMAND until it succeeds or the limit passes.
wait_for() {
    _tries=$(($1 * 5))
    shift
    while ! "$@"; do
        _tries=$((_tries - 1))
        [ "$_tries" -gt 0 ] || return 1
        sleep 0.2
    done
}

# interrupt NAME SIGNAL STATUS SCRIPT [ARGS...]: runs SCRIPT without a display
# until its test program runs, sends SIGNAL to its process group, and checks
# that it ends with STATUS and takes its screen with it.
interrupt() {
    name=$1 sig=$2 want=$3
    shift 3
    work="$top/$name-$sig"
    mkdir -p "$work"
    start_fixture "$work" "$test_script"
    mkdir -p "$build/native"
    : >"$build/native/CTestTestfile.cmake"
    # Wine's own start-up steps end at once; a test program runs on.
    cat >"$work/bin/wine" <<STUB
#!/bin/sh
case "\$1" in cmd|rundll32.exe) exit 0 ;; esac
: >"$work/running"
exec sleep 300
STUB
    cat >"$work/bin/ctest" <<STUB
#!/bin/sh
: >"$work/running"
exec sleep 300
STUB
    printf '#!/bin/sh\nexit 0\n' >"$work/bin/wineserver"
    chmod +x "$work/bin/wine" "$work/bin/ctest" "$work/bin/wineserver"

    # A session of its own, as a terminal's shell gives a command, with the
    # signals as the terminal leaves them.
    setsid env --default-signal=INT,HUP -u DISPLAY PATH="$work/bin:$PATH" MOVALTO_BUILD="$build" \
        sh "$@" >"$work/out" 2>&1 </dev/null &
    leader=$!
    if ! wait_for 120 test -e "$work/running"; then
        fail "$name $sig: the test program did not start: $(cat "$work/out")"
    else
        # The screen is the script's own child (it is in a session of its own).
        screen=$(screen_identity "$leader")
        [ -n "$screen" ] || fail "$name $sig: no virtual screen was started"
        kill -"$sig" "-$leader"
    fi
    status=none
    if wait_for 120 eval '! kill -0 "$leader" 2>/dev/null'; then
        wait "$leader"
        status=$?
    fi
    [ "$status" = "$want" ] || fail "$name $sig: exit $status instead of $want: $(cat "$work/out")"
    [ -n "$screen" ] && wait_for 30 eval '! still_runs "$screen"' \
        || fail "$name $sig: the virtual screen runs on after the script"
    cleanup
}

for pair in INT:130 HUP:129; do
    interrupt test "${pair%:*}" "${pair#*:}" "$test_script"
    interrupt wine-run "${pair%:*}" "${pair#*:}" "$wine_run" "$top/program.exe"
done

[ "$failures" -eq 0 ] && echo "ok" && exit 0
exit 1
