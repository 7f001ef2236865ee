# Sourced by the benchmark scripts (bench/*/run.sh):
#   . "$(dirname -- "$0")/../common.sh"
#
#   bench_pair LABEL [bench/pair options] NAME_A CMD_A NAME_B CMD_B
#       compares two commands with bench/pair (A and B in turn, warm-up
#       dropped, medians, the median ratio) and keeps the ratio line under
#       LABEL for bench_summary
#   bench_summary        prints every kept ratio line; the last one last
#   bench_wine           our own Wine prefix, a display (Xvfb when there is
#                        none) and a persistent Wine server for the runs; what
#                        it started ends with the script
#   bench_wine_session [PROGRAM ARGS]
#                        keeps one idle Windows process running until the
#                        script ends, as the running program does: Wine's
#                        service processes (and with a PROGRAM that holds a
#                        window until its input ends, the desktop process)
#                        then start once, not with every run, and do not
#                        linger into the next one
#   bench_winpath PATH   the Windows form (Z:\...) of a Linux path
#   bench_load GIB       starts bench/memload beside the runs and waits until it
#                        holds its memory; bench_unload ends it
#
# Sets BENCH_ROOT, MOVALTO_BUILD and BENCH_PAIR. BENCH_RUNS sets the number of
# measured pairs (default 5).
set -eu
BENCH_ROOT=$(CDPATH= cd -- "$(dirname -- "$0")/../.." && pwd)
: "${MOVALTO_BUILD:=$BENCH_ROOT/build}"
export MOVALTO_BUILD
BENCH_PAIR="$BENCH_ROOT/bench/pair"
_bench_summary=$(mktemp)
_bench_started_server=""
_bench_load_pid=""
_bench_xvfb=""
_bench_session_pid=""
_bench_session_wine=""
_bench_session_fifo=""

_bench_exit() {
    if [ -n "$_bench_session_pid" ]; then
        kill "$_bench_session_pid" 2>/dev/null
        # The console ends at the end of its input; a few seconds at most.
        _i=0
        while [ $_i -lt 50 ] && kill -0 "$_bench_session_wine" 2>/dev/null; do
            sleep 0.1
            _i=$((_i + 1))
        done
    fi
    [ -n "$_bench_session_fifo" ] && rm -f "$_bench_session_fifo"
    [ -n "$_bench_load_pid" ] && kill "$_bench_load_pid" 2>/dev/null
    [ -n "$_bench_started_server" ] && wineserver -k >/dev/null 2>&1
    [ -n "$_bench_xvfb" ] && kill "$_bench_xvfb" 2>/dev/null
    rm -f "$_bench_summary"
    true
}
trap _bench_exit EXIT
trap 'exit 130' INT TERM
trap 'exit 129' HUP

bench_pair() {
    # Sourced scripts share one namespace: only _bench_ names here, so that a
    # caller's $out or $label is the same after the call.
    _bench_label=$1
    shift
    echo
    echo "== $_bench_label"
    _bench_out=$(mktemp)
    if ! "$BENCH_PAIR" "$@" | tee "$_bench_out"; then
        rm -f "$_bench_out"
        echo "bench: $_bench_label failed" >&2
        exit 1
    fi
    printf '%s: %s\n' "$_bench_label" "$(tail -n 1 "$_bench_out")" >> "$_bench_summary"
    rm -f "$_bench_out"
}

bench_summary() {
    echo
    echo "== summary"
    cat "$_bench_summary"
}

bench_wine() {
    [ -n "${_bench_wine_ready:-}" ] && return 0
    _bench_wine_ready=1
    MOVALTO_SCRIPTS="$BENCH_ROOT/scripts/wineenv"
    . "$MOVALTO_SCRIPTS"
    movalto_prefix_ready
    movalto_display
    _bench_xvfb=${MOVALTO_XVFB_PID:-}
    # A persistent server keeps its start and stop out of the runs; one that
    # already runs for the prefix refuses a second and is used as it is.
    if wineserver -p 2>/dev/null; then
        _bench_started_server=1
    fi
    wine cmd /c exit >/dev/null 2>&1 || true
}

bench_wine_session() {
    bench_wine
    [ -n "$_bench_session_pid" ] && return 0
    # A console reading a pipe whose writer, a sleep, ends with the script:
    # it waits without a window and ends at the end of its input. A Windows
    # program given instead (with its arguments) does the same with a window
    # of its own, which keeps Wine's desktop process up too.
    _bench_session_fifo=$(mktemp -u)
    mkfifo "$_bench_session_fifo"
    if [ $# -gt 0 ]; then
        wine "$@" <"$_bench_session_fifo" >/dev/null 2>&1 &
    else
        wine cmd /k <"$_bench_session_fifo" >/dev/null 2>&1 &
    fi
    _bench_session_wine=$!
    sleep 2147483647 >"$_bench_session_fifo" &
    _bench_session_pid=$!
}

bench_winpath() {
    echo "Z:$1" | tr '/' '\\'
}

bench_load() {
    _bench_fifo=$(mktemp -u)
    mkfifo "$_bench_fifo"
    "$BENCH_ROOT/bench/memload" "$1" 7200 > "$_bench_fifo" &
    _bench_load_pid=$!
    # The first line says it holds its memory (or why it refused).
    if ! IFS= read -r _bench_line < "$_bench_fifo" || [ "${_bench_line#ready}" = "$_bench_line" ]; then
        rm -f "$_bench_fifo"
        echo "bench: the memory load did not start: ${_bench_line:-}" >&2
        exit 1
    fi
    rm -f "$_bench_fifo"
    echo "bench: memory load (pid $_bench_load_pid) $_bench_line"
}

bench_unload() {
    if [ -n "$_bench_load_pid" ]; then
        kill "$_bench_load_pid" 2>/dev/null || true
        wait "$_bench_load_pid" 2>/dev/null || true
        _bench_load_pid=""
    fi
}

# What else runs: the figures are only as quiet as the machine.
bench_machine() {
    printf 'bench: %s; load average %s; memory available %s MiB of %s MiB\n' "$(date '+%F %T')" \
        "$(cut -d' ' -f1-3 /proc/loadavg)" \
        "$(awk '/MemAvailable/ {print int($2 / 1024)}' /proc/meminfo)" \
        "$(awk '/MemTotal/ {print int($2 / 1024)}' /proc/meminfo)"
}
