# Shared by the tests of scripts/start (sourced).
#   start_fixture WORK START_SCRIPT    a build folder WORK/build whose program and
#                                      prefix count as made, and WORK/bin for stand-ins
#   screen_identity PID                "pid start-time" of the X server that the
#                                      process PID started (the script, seen from
#                                      the stand-in for Wine, its other child)
#   still_runs "pid start-time"        whether that very process still runs (a pid
#                                      alone may have been given to another one since)

start_fixture() {
    build="$1/build"
    mkdir -p "$build/dist" "$build/wineprefix/dosdevices" "$build/console_drive" "$1/bin"
    : >"$build/dist/Movalto.exe"
    MOVALTO_SCRIPTS="$(dirname "$2")/wineenv" sh -c '. "$MOVALTO_SCRIPTS"; echo "$MOVALTO_PREFIX_VERSION"' \
        >"$build/wineprefix/.movalto-ready"
    touch "$build/wineprefix/.movalto-console-drive"
    printf 'CONSOLE\n' >"$build/console_drive/.windows-label"
    ln -s "$build/console_drive" "$build/wineprefix/dosdevices/e:"
}

screen_identity() {
    _pid=$(ps -o pid=,comm= --ppid "$1" | awk '$2 == "Xvfb" { print $1; exit }')
    [ -n "$_pid" ] && echo "$_pid $(cut -d' ' -f22 "/proc/$_pid/stat" 2>/dev/null)"
}

still_runs() {
    # shellcheck disable=SC2086
    set -- $1
    [ -n "${2:-}" ] && [ "$(cut -d' ' -f22 "/proc/$1/stat" 2>/dev/null)" = "$2" ]
}
