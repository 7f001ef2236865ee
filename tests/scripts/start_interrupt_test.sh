#!/bin/sh
# Ctrl+C at the terminal of scripts/start (the end of ./run.sh), without a
# display: the terminal sends SIGINT to the whole foreground process group. A
# closed terminal sends it SIGHUP instead (the kernel, and the terminal's shell
# to its jobs). Either way the virtual screen must outlive every process of the
# program, so that none complains of a broken X connection, and then end with
# the script, leaving nothing it started running. Wine is replaced by a
# stand-in that runs until it is ended and starts a "desktop process", a real X
# client that the signal does not end and that ends a moment after the program,
# as Wine's does.
#   start_interrupt_test.sh START_SCRIPT
set -u
start="${1:?start script}"
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
top=$(mktemp -d)
work=""
leader=""
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

. "$here/start_fixture.sh"
# Whatever of ours is left: the script's session, and the screen.
cleanup() {
    if [ -n "$leader" ]; then
        for p in $(ps -s "$leader" -o pid= 2>/dev/null); do kill "$p" 2>/dev/null; done
    fi
    if [ -n "$work" ] && [ -s "$work/screen" ] && still_runs "$(cat "$work/screen")"; then
        kill "$(cut -d' ' -f1 "$work/screen")" 2>/dev/null
    fi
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
session_empty() { [ -z "$(ps -s "$leader" -o pid= 2>/dev/null)" ]; }

# interrupt SIGNAL STATUS: starts the script, sends SIGNAL once the program is
# on its screen, and checks that it ends with STATUS and ends everything in order.
interrupt() {
    work="$top/$1"
    mkdir -p "$work"
    start_fixture "$work" "$start"
    cat >"$work/bin/wine" <<STUB
#!/bin/sh
. "$here/start_fixture.sh"
screen_identity "\$PPID" >"$work/screen"
program=\$\$
(
    trap '' $1
    xev >"$work/xev.out" &
    xev=\$!
    i=0
    while kill -0 "\$program" 2>/dev/null && [ \$i -lt 1500 ]; do i=\$((i + 1)); sleep 0.2; done
    sleep 1
    if xdpyinfo >/dev/null 2>&1; then echo alive; else echo gone; fi >"$work/desktop_saw.part"
    kill "\$xev" 2>/dev/null
    wait "\$xev"
    mv "$work/desktop_saw.part" "$work/desktop_saw"
) &
exec sleep 300
STUB
    # "wineserver -w" waits for the prefix's last process, as the real one does.
    cat >"$work/bin/wineserver" <<STUB
#!/bin/sh
[ "\$1" = -w ] || exit 0
while [ ! -e "$work/desktop_saw" ]; do sleep 0.1; done
STUB
    chmod +x "$work/bin/wine" "$work/bin/wineserver"

    # A session of its own, as a terminal's shell gives a command; the signals
    # as the terminal leaves them (a background job of this shell would have
    # SIGINT ignored).
    setsid env --default-signal=INT,HUP -u DISPLAY PATH="$work/bin:$PATH" MOVALTO_BUILD="$build" \
        sh "$start" >"$work/out" 2>&1 </dev/null &
    leader=$!

    # The desktop process is on the screen once xev reports its window.
    if ! wait_for 120 test -s "$work/xev.out"; then
        fail "$1: the program did not start on a screen: $(cat "$work/out")"
    else
        kill -"$1" "-$leader"
    fi
    status=none
    if wait_for 180 eval '! kill -0 "$leader" 2>/dev/null'; then
        wait "$leader"
        status=$?
    fi
    out=$(cat "$work/out")

    [ "$status" = "$2" ] || fail "$1: exit $status instead of $2: $out"
    printf '%s\n' "$out" | grep -Eiq 'connection.*broken|XIO' && fail "$1: a process lost its screen: $out"
    [ "$(cat "$work/desktop_saw" 2>/dev/null)" = alive ] || fail "$1: the screen went before the program's last process"
    [ -s "$work/screen" ] || fail "$1: the program's screen was not found"
    still_runs "$(cat "$work/screen")" && fail "$1: the virtual screen runs on after the script"
    # The stand-ins' last steps may still be ending (a moment, not a hang).
    wait_for 60 session_empty || fail "$1: left running: $(ps -s "$leader" -o pid=,args= 2>/dev/null)"
    cleanup
    leader=""
}

interrupt INT 130
interrupt HUP 129

[ "$failures" -eq 0 ] && echo "ok" && exit 0
exit 1
