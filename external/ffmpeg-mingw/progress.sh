# Sourced by ./build: runs the libraries' make and says, with the time since the
# build began, when each library starts and when it is built (and how long it
# took), so that a first build shows what it does and each library can be timed.
# Timed here, not in libs.mk: that file's text is part of the cache key, and a
# change of a message there would rebuild every cached prefix.
#   fm_timed_make START STAMPS MAKE_COMMAND...
# START is the build's start (seconds since the epoch). make says "ffmpeg-mingw:
# NAME" when it starts a library and touches STAMPS/NAME when it is built.
# Returns make's exit status.

fm_clock() {
    _fm_s=$(($2 - $1))
    printf '%d:%02d' $((_fm_s / 60)) $((_fm_s % 60))
}

fm_timed_make() {
    _fm_start=$1 _fm_stamps=$2
    shift 2
    _fm_work=$(mktemp -d "${TMPDIR:-/tmp}/ffmpeg-mingw.XXXXXX")
    mkdir "$_fm_work/started" "$_fm_work/reported"
    # Libraries built before (a build that stopped half-way goes on) are not new.
    for _fm_f in "$_fm_stamps"/*; do [ -e "$_fm_f" ] && : >"$_fm_work/reported/${_fm_f##*/}"; done
    # The ends: a library is built when its stamp appears; the last look comes
    # after make has ended, so that none is missed.
    (
        _fm_last=""
        while :; do
            [ -e "$_fm_work/status" ] && _fm_last=1
            for _fm_f in "$_fm_stamps"/*; do
                _fm_n=${_fm_f##*/}
                [ -e "$_fm_f" ] && [ ! -e "$_fm_work/reported/$_fm_n" ] || continue
                : >"$_fm_work/reported/$_fm_n"
                _fm_end=$(stat -c %Y "$_fm_f")
                _fm_took=""
                [ -s "$_fm_work/started/$_fm_n" ] \
                    && _fm_took=" in $(fm_clock "$(cat "$_fm_work/started/$_fm_n")" "$_fm_end")"
                echo "ffmpeg-mingw: $(fm_clock "$_fm_start" "$_fm_end") $_fm_n built$_fm_took"
            done
            [ -n "$_fm_last" ] && break
            # Ends with the build when that is interrupted.
            kill -0 "$$" 2>/dev/null || break
            sleep 1
        done
    ) &
    _fm_watch=$!
    # The starts: make's own line for a library, with the time put in.
    { "$@" 2>&1; echo $? >"$_fm_work/status.part"; mv "$_fm_work/status.part" "$_fm_work/status"; } |
        while IFS= read -r _fm_line; do
            _fm_n=${_fm_line#ffmpeg-mingw: }
            case $_fm_n in
                "$_fm_line" | *" "* | "") printf '%s\n' "$_fm_line" ;;
                *)
                    _fm_now=$(date +%s)
                    echo "$_fm_now" >"$_fm_work/started/$_fm_n"
                    echo "ffmpeg-mingw: $(fm_clock "$_fm_start" "$_fm_now") $_fm_n building"
                    ;;
            esac
        done
    wait "$_fm_watch"
    _fm_status=$(cat "$_fm_work/status" 2>/dev/null || echo 1)
    rm -rf "$_fm_work"
    return "$_fm_status"
}
